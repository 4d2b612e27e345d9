#include "cli/TableCommand.h"

#include "core/Calculator.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace cli {

namespace {

bool IsPlainDecimal(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What is wrong with a number the calculator reads but a database may not.
std::string FormProblem(std::string_view text) {
    const std::string shown = "'" + core::VisibleText(text) + "'";
    const std::string_view trimmed =
        text.substr(std::min(text.find_first_not_of(' '), text.size()));
    const std::string_view unsigned_ =
        trimmed.starts_with('-') || trimmed.starts_with('+') ? trimmed.substr(1) : trimmed;
    if (unsigned_.starts_with('$') || unsigned_.starts_with('x') || unsigned_.starts_with('X') ||
        unsigned_.starts_with("0x") || unsigned_.starts_with("0X")) {
        return shown + " is hexadecimal: a database reads it as 0";
    }
    if (text.starts_with(' ') || text.ends_with(' ')) {
        return shown + " has blanks around the number: a database may read it otherwise";
    }
    return shown + " has a plus sign: a database may read it otherwise";
}

} // namespace

void TFindings::Report(const TRecord& record, std::string_view message, size_t line) {
    to_ << reader_.Place(&record, line != 0 ? line : record.Line) << message << '\n';
    ++count_;
}

int Summarize(const TTableReader& reader, std::ostream& err, const TCounts& counts,
              const TFindings& findings, std::optional<size_t> nulls) {
    err << reader.Place(nullptr, 0);
    for (const auto& [name, count] : counts) {
        err << name << ": " << count << ", ";
    }
    if (nulls && reader.Options().Format == TTableFormat::MySql) {
        err << "NULL: " << *nulls << ", ";
    }
    err << "findings: " << findings.Count() << '\n';
    return findings.Count() > 0 ? 1 : 0;
}

TIntegerField ReadIntegerField(const TTableReader& reader, const TRecord& record, size_t column) {
    if (column >= record.Fields.size()) {
        return {TIntegerField::TKind::Bad, 0, "has no " + reader.ColumnName(column) + " field"};
    }
    // Most fields are plain digits, which read the same in every encoding and quoting.
    int32_t value = 0;
    const std::string_view raw = record.Raw(column);
    if (IsPlainDecimal(raw)) {
        const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        if (error == std::errc() && end == raw.data() + raw.size()) {
            return {TIntegerField::TKind::Number, value, {}};
        }
    }
    const std::string name = reader.ColumnName(column);
    const TFieldText field = reader.Field(record, column);
    if (field.Kind == TFieldText::TKind::Null) {
        return {TIntegerField::TKind::Null, 0, {}};
    }
    const std::string& text = field.Text;
    // mariadb --batch writes NULL so; in an integer column it is no text.
    if (reader.Options().Format == TTableFormat::MySql && text == "NULL" && !reader.Quoting()) {
        return {TIntegerField::TKind::Null, 0, {}};
    }
    if (text.empty()) {
        return {TIntegerField::TKind::Bad, 0,
                name + " is empty: a database stores 0 or NULL for it"};
    }
    if (IsPlainDecimal(text)) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size()) {
            return {TIntegerField::TKind::Number, value, {}};
        }
    } else if (core::TryStrToInt(text)) {
        return {TIntegerField::TKind::Bad, 0, name + ": " + FormProblem(text)};
    }
    return {TIntegerField::TKind::Bad, 0,
            name + ": " + core::EConvertError::MessageFor(core::VisibleText(text))};
}

TIntegerField::TKind ReadRequirement(const TTableReader& reader, const TRecord& record,
                                     TRequirement& requirement, std::string& problem) {
    const TIntegerField need = ReadIntegerField(reader, record, reader.NeedColumn());
    const TIntegerField level = ReadIntegerField(reader, record, reader.LevelColumn());
    for (const TIntegerField* field : {&need, &level}) {
        if (field->Kind == TIntegerField::TKind::Bad) {
            problem = field->Problem;
            return TIntegerField::TKind::Bad;
        }
    }
    if (need.Kind == TIntegerField::TKind::Null || level.Kind == TIntegerField::TKind::Null) {
        return TIntegerField::TKind::Null;
    }
    requirement = {need.Value, level.Value};
    return TIntegerField::TKind::Number;
}

} // namespace cli
