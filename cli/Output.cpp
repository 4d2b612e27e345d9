#include "cli/Output.h"

#include "core/Calculator.h"

#include <ostream>

namespace cli {

TRecordOutput::TRecordOutput(TMode mode, const TSettings& settings, const TTableReader& reader,
                             std::ostream& out)
    : mode_(mode), reader_(reader), writer_(reader, out) {
    if (mode_ != TMode::Sql) {
        return;
    }
    if (!reader.Options().KeyColumn) {
        throw EUnreadableTable(0, "--sql needs --key COLUMN, the column that tells records apart");
    }
    if (!reader.Options().Header) {
        throw EUnreadableTable(0, "--sql needs a header row that names the columns");
    }
    keyColumn_ = reader.FindColumn(*reader.Options().KeyColumn);
    auto made =
        TSqlUpdates::Make(settings.Dialect.value_or(DefaultDialect), *settings.SqlTable,
                          reader.HeaderName(reader.LevelColumn()), reader.HeaderName(*keyColumn_));
    if (const TSqlError* error = std::get_if<TSqlError>(&made)) {
        throw EUnreadableTable(0, error->Message);
    }
    sql_.emplace(std::move(std::get<TSqlUpdates>(made)));
}

bool TRecordOutput::Good() {
    return static_cast<bool>(Out());
}

void TRecordOutput::Begin() {
    // A list or statements are UTF-8 whatever the table was: the table's
    // mark in front of them would be a stray character.
    if (mode_ == TMode::Table) {
        writer_.WriteMark();
    }
}

void TRecordOutput::Pass(const TRecord& record) {
    if (mode_ == TMode::Table) {
        writer_.WriteRecord(record);
    }
}

void TRecordOutput::Write(const TRecord& record, std::string_view text,
                          const std::optional<TChange>& change) {
    switch (mode_) {
    case TMode::Table:
        writer_.Write(text);
        writer_.WriteEnd(record);
        return;
    case TMode::Findings:
        return;
    case TMode::List:
        if (change) {
            Out() << reader_.Place(&record, record.Line) << "NeedLevel " << change->Before << " -> "
                  << change->After << " (" << change->Detail << ")\n";
        }
        return;
    case TMode::Sql:
        if (change) {
            Statement(record, *change);
        }
        return;
    }
}

void TRecordOutput::Statement(const TRecord& record, const TChange& change) {
    if (failure_) {
        return; // nothing will be written; the first reason is the one to give
    }
    const std::string place = reader_.Place(&record, record.Line);
    const TFieldText key = reader_.Field(record, *keyColumn_);
    if (key.Kind != TFieldText::TKind::Text) {
        failure_ =
            place + "the key is " + (key.Kind == TFieldText::TKind::Null ? "NULL" : "missing");
        return;
    }
    if (!keys_.insert(key.Text).second) {
        failure_ =
            place + "the key '" + core::VisibleText(key.Text) + "' is another changed record's too";
        return;
    }
    auto statement = sql_->Update(key.Text, change.After);
    if (const TSqlError* error = std::get_if<TSqlError>(&statement)) {
        failure_ = place + error->Message;
        return;
    }
    statements_.push_back(std::move(std::get<std::string>(statement)));
}

int TRecordOutput::Finish(std::ostream& err) {
    if (mode_ != TMode::Sql) {
        return 0;
    }
    // Nothing is written unless every statement can be.
    if (failure_) {
        err << *failure_ << ": no statement written\n";
        return 2;
    }
    std::ostream& out = Out();
    out << sql_->Begin();
    for (const std::string& statement : statements_) {
        out << statement;
    }
    out << sql_->Commit();
    return 0;
}

} // namespace cli
