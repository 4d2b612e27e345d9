#include "cli/Changes.h"

#include "cli/Kinds.h"
#include "core/Calculator.h"

#include <ostream>

namespace cli {

namespace {

const TCommandOption* Find(const std::vector<TCommandOption>& options, std::string_view name) {
    for (const TCommandOption& option : options) {
        if (option.Name == name) {
            return &option;
        }
    }
    return nullptr;
}

TDialect DialectOf(const std::vector<TCommandOption>& options) {
    const TCommandOption* option = Find(options, DialectOption);
    return option ? DialectNamed(option->Value).value_or(DefaultDialect) : DefaultDialect;
}

std::string HalfChange(std::string_view half, uint16_t before, uint16_t after) {
    return std::string(half) + " " + core::IntToStr(before) + " -> " + core::IntToStr(after);
}

} // namespace

// What --list says of a change: the halves that changed and, where the class
// half of code 45 changed, the kind the record now belongs to.
std::string ChangeDetail(int32_t need, core::TNeedLevelHalves before,
                         core::TNeedLevelHalves after) {
    std::string detail;
    if (before.low != after.low) {
        detail = HalfChange("low", before.low, after.low);
    }
    if (before.high != after.high) {
        detail += (detail.empty() ? "" : ", ") + HalfChange("high", before.high, after.high);
    }
    const std::vector<TKindReading> was = ReadKinds(need, before);
    const std::vector<TKindReading> now = ReadKinds(need, after);
    const auto listTexts = [](const std::vector<TKindReading>& readings) {
        std::string texts;
        for (const TKindReading& reading : readings) {
            texts += (texts.empty() ? "" : " / ") + reading.ListText;
        }
        return texts;
    };
    if (listTexts(was) != listTexts(now)) {
        detail += now.empty() ? "; now of no kind" : "; now " + listTexts(now);
    }
    return detail;
}

std::optional<std::string> ValidateChangeOptions(const std::vector<TCommandOption>& options) {
    const TCommandOption* sql = Find(options, SqlOption);
    const TCommandOption* dialect = Find(options, DialectOption);
    if (sql && Find(options, ListOption)) {
        return "--list and --sql cannot be given together";
    }
    if (dialect && !sql) {
        return "--dialect goes with --sql";
    }
    if (dialect && !DialectNamed(dialect->Value)) {
        return "--dialect takes " + DialectNames();
    }
    if (sql && sql->Value.empty()) {
        return "--sql needs the name of the table to update";
    }
    return std::nullopt;
}

TChangeOutput::TChangeOutput(TTableRun& run) : run_(run) {
    const TTableReader& reader = run.Reader;
    list_ = Find(run.Options, ListOption) != nullptr;
    const TCommandOption* sql = Find(run.Options, SqlOption);
    if (!sql) {
        return;
    }
    if (!reader.Options().KeyColumn) {
        throw EUnreadableTable(0, "--sql needs --key COLUMN, the column that tells records apart");
    }
    if (!reader.Options().Header) {
        throw EUnreadableTable(0, "--sql needs a header row that names the columns");
    }
    const std::optional<size_t> key = reader.FindColumn(*reader.Options().KeyColumn);
    auto made = TSqlUpdates::Make(DialectOf(run.Options), sql->Value,
                                  reader.HeaderName(reader.LevelColumn()), reader.HeaderName(*key));
    if (const TSqlError* error = std::get_if<TSqlError>(&made)) {
        throw EUnreadableTable(0, error->Message);
    }
    sql_.emplace(std::move(std::get<TSqlUpdates>(made)));
}

void TChangeOutput::Record(const TRecord& record, std::string_view text,
                           const std::optional<TChange>& change) {
    if (!list_ && !sql_) {
        run_.Output.Write(text);
        run_.Output.WriteEnd(record);
        return;
    }
    if (!change) {
        return;
    }
    const std::string place = run_.Reader.Place(&record, record.Line);
    if (list_) {
        run_.Output.Out() << place << "NeedLevel " << change->Before << " -> " << change->After
                          << " (" << change->Detail << ")\n";
        return;
    }
    const TTableReader& reader = run_.Reader;
    const TFieldText key = reader.Field(record, *reader.FindColumn(*reader.Options().KeyColumn));
    if (key.Kind != TFieldText::TKind::Text) {
        failure_ = failure_.value_or(place + "the key is " +
                                     (key.Kind == TFieldText::TKind::Null ? "NULL" : "missing"));
        return;
    }
    if (!keys_.insert(key.Text).second) {
        failure_ = failure_.value_or(place + "the key '" + core::VisibleText(key.Text) +
                                     "' is another changed record's too");
        return;
    }
    auto statement = sql_->Update(key.Text, change->After);
    if (const TSqlError* error = std::get_if<TSqlError>(&statement)) {
        failure_ = failure_.value_or(place + error->Message);
        return;
    }
    statements_.push_back(std::move(std::get<std::string>(statement)));
}

int TChangeOutput::Finish() {
    if (!sql_) {
        return 0;
    }
    // Nothing is written unless every statement can be.
    if (failure_) {
        run_.Err << *failure_ << ": no statement written\n";
        return 2;
    }
    std::ostream& out = run_.Output.Out();
    out << sql_->Begin();
    for (const std::string& statement : statements_) {
        out << statement;
    }
    out << sql_->Commit();
    return 0;
}

} // namespace cli
