#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

enum class TDialect { MySql, Sqlite, PostgreSql, SqlServer };

inline constexpr TDialect DefaultDialect = TDialect::MySql;

// The dialect --dialect names ("mysql", any case), or nothing.
std::optional<TDialect> DialectNamed(std::string_view name);

// "mysql, sqlite, postgresql and sqlserver", for help and for an unknown name.
std::string DialectNames();

// Why a name or a key cannot go into a statement.
struct TSqlError {
    std::string Message;
};

// A name as the dialect quotes it, so that nothing in it can end the quotes.
// Names holding a control character (NUL, a line break...) are refused.
std::variant<std::string, TSqlError> QuoteIdentifier(TDialect dialect, std::string_view name);

// A key as the statement compares it: as an integer when it is one written
// the plain way and the dialect compares that safely with a text column,
// otherwise as the dialect's string literal. Keys holding NUL are refused.
std::variant<std::string, TSqlError> KeyLiteral(TDialect dialect, std::string_view key);

// The UPDATE statements of one run: one transaction, one statement a record,
// "UPDATE `items` SET `NeedLevel` = 2949120 WHERE `Idx` = 431;".
class TSqlUpdates {
public:
    // The table may be qualified, "game.items": each part is quoted alone.
    // The columns are taken whole.
    static std::variant<TSqlUpdates, TSqlError> Make(TDialect dialect, std::string_view table,
                                                     std::string_view valueColumn,
                                                     std::string_view keyColumn);

    // The lines before the first statement: the transaction's start and what
    // the dialect needs to read the statements as written (UTF-8).
    std::string Begin() const;
    std::string Commit() const;
    // The statement that sets the record's value, a line of its own.
    std::variant<std::string, TSqlError> Update(std::string_view key, int32_t value) const;

private:
    TSqlUpdates(TDialect dialect, std::string table, std::string valueColumn,
                std::string keyColumn);

    TDialect dialect_;
    std::string table_;
    std::string valueColumn_;
    std::string keyColumn_;
};

} // namespace cli
