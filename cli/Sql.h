#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// A text as the dialect's string literal, read the same under every mode of
// its server (MySQL with or without NO_BACKSLASH_ESCAPES, PostgreSQL with
// standard_conforming_strings on or off). Texts holding NUL are refused.
std::variant<std::string, TSqlError> StringLiteral(TDialect dialect, std::string_view text);

// What one statement changes: the row whose key is Key and whose Need and
// NeedLevel still hold what the table said, its NeedLevel from Before to After.
struct TSqlChange {
    std::string_view Key;
    int32_t Need = 0;
    int32_t Before = 0;
    int32_t After = 0;
};

// The UPDATE statements of one run, all or nothing: one transaction; each
// statement changes a row only when its key is the record's byte for byte
// and its Need and NeedLevel are as read, and the script proves that each
// changed exactly one row, or it fails and changes nothing.
class TSqlUpdates {
public:
    // The table may be qualified, "game.items": each part is quoted alone.
    // The columns are taken whole.
    static std::variant<TSqlUpdates, TSqlError> Make(TDialect dialect, std::string_view table,
                                                     std::string_view needColumn,
                                                     std::string_view levelColumn,
                                                     std::string_view keyColumn);

    // The lines before the first statement: what the dialect needs to read
    // the statements as written (UTF-8), the transaction's start and what
    // the checks need. They do not depend on the table, so that one Begin
    // and one Commit may hold the statements of several.
    std::string Begin() const;
    std::string Commit() const;
    // The statement that makes the change and its check, a line each.
    std::variant<std::string, TSqlError> Update(const TSqlChange& change) const;

private:
    TSqlUpdates(TDialect dialect, std::string table, std::string needColumn,
                std::string levelColumn, std::string keyColumn);

    TDialect dialect_;
    std::string table_;
    std::string needColumn_;
    std::string levelColumn_;
    std::string keyColumn_;
};

// The keys of a table's records, as a database might compare them: its
// default collation may ignore case (MySQL, SQL Server) and trailing blanks
// (MySQL's PAD SPACE), so keys that differ only so are one key here.
class TKeyRegister {
public:
    // The earlier record whose key a database may take for another's.
    struct TClash {
        size_t Line = 0;
        std::string Key;      // as that record has it
        bool Changed = false; // whether that record, or one more of the key, is changed
    };

    // Adds a record's key; the earlier record whose key is the same, or nothing.
    std::optional<TClash> Add(std::string_view key, size_t line, bool changed);

private:
    std::unordered_map<std::string, TClash> keys_; // by the key folded
};

// "the key 'a' is also line 2's", for messages after the record's place.
std::string ClashMessage(std::string_view key, const TKeyRegister::TClash& clash);

} // namespace cli
