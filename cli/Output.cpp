/*
 * Writes what a table command produces: the table, a list of changes, UPDATE statements, or
 * nothing where the findings are the output. TTableWriter turns text in the reader's form back
 * into the table's bytes, and TRecordOutput sends each record to that writer, to a list line or to
 * a statement, as its mode says. The caller constructs it, calls Begin, passes the header and
 * records in order and ends with Finish. Statements are collected in memory until Finish, and the
 * first problem, kept in failure_, withholds them all.
 */
#include "cli/Output.h"

#include "cli/Encoding.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "core/Calculator.h"

#include <ostream>
#include <stdexcept>

namespace cli {

namespace {

// The half's name is the rule's word for it, "low" or "high", as --rule writes it.
std::string HalfChange(std::string_view half, uint16_t before, uint16_t after) {
    return std::string(half) + " " + core::IntToStr(before) + " -> " + core::IntToStr(after);
}

// With no readings the result is empty, which ChangeDetail takes to mean "of no kind".
std::string ListTexts(const std::vector<TKindReading>& readings) {
    std::string texts;
    for (const TKindReading& reading : readings) {
        texts += (texts.empty() ? "" : " / ") + reading.ListText;
    }
    return texts;
}

} // namespace

// Both levels are read with the same Need, so the kinds can differ only when a half does; the ";
// now" part therefore follows at least one half's change.
std::string ChangeDetail(const TChange& change) {
    const core::TNeedLevelHalves before = core::UnpackNeedLevel(change.Before);
    const core::TNeedLevelHalves after = core::UnpackNeedLevel(change.After);
    std::string detail;
    if (before.low != after.low) {
        detail = HalfChange("low", before.low, after.low);
    }
    if (before.high != after.high) {
        detail += (detail.empty() ? "" : ", ") + HalfChange("high", before.high, after.high);
    }
    const std::string was = ListTexts(ReadKinds(change.Need, before));
    const std::string now = ListTexts(ReadKinds(change.Need, after));
    if (was != now) {
        detail += now.empty() ? std::string(_("; now of no kind")) : Format(_("; now {0}"), {now});
    }
    return detail;
}

// The mark is in the table's bytes already, so it goes to the sink as it is, not through Write,
// which would convert it again.
void TTableWriter::WriteMark() {
    if (reader_.HadMark()) {
        out_.Append(MarkOf(reader_.Encoding()));
    }
}

void TTableWriter::WriteUtf16(std::string_view text) {
    if (!out_.AppendUtf16(text, reader_.Encoding() == TTextEncoding::Utf16LittleEndian)) {
        // The reader made this text from UTF-16, so a failure here is a fault in the program, not
        // in the input.
        throw std::logic_error(_("a text read as UTF-16 has no UTF-16 form"));
    }
}

void TTableWriter::WriteAscii(std::string_view ascii) {
    const TTextEncoding encoding = reader_.Encoding();
    // ASCII has the same bytes in UTF-8 and GB18030, while in UTF-16 each character takes two, in
    // the table's byte order.
    if (encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::Gb18030) {
        out_.Append(ascii);
    } else {
        out_.AppendAsciiAsUtf16(ascii, encoding == TTextEncoding::Utf16LittleEndian);
    }
}

// Makes the same choice as Write but appends to a string, so the result must go out through
// WriteEncoded or Room; Write would convert it twice.
void TTableWriter::Encode(std::string& out, std::string_view text) const {
    const TTextEncoding encoding = reader_.Encoding();
    if (encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::Gb18030) {
        out += text;
    } else if (!AppendUtf16(out, text, encoding == TTextEncoding::Utf16LittleEndian)) {
        throw std::logic_error(_("a text read as UTF-16 has no UTF-16 form"));
    }
}

void TTableWriter::WriteRecord(const TRecord& record) {
    Write(record.Text);
    WriteEnd(record);
}

// The reader must know its encoding and header by now and must outlive this object, which keeps a
// reference to it. What makes statements impossible from the start is thrown here, before any
// record is handled.
TRecordOutput::TRecordOutput(TMode mode, const TSettings& settings, const TTableReader& reader,
                             std::ostream& out)
    : mode_(mode), reader_(reader), sink_(out), writer_(reader, sink_) {
    // A table keeps its own encoding and statements are the database's
    // UTF-8: neither is text for the console's code page.
    if (mode_ == TMode::Table || mode_ == TMode::Sql) {
        Carry(out, TOutputBuffer::TContent::Bytes);
    }
    if (mode_ == TMode::Table && settings.Bom) {
        if (reader.Encoding() != TTextEncoding::Utf8) {
            throw EUnreadableTable(
                0, Format(_("--bom marks a UTF-8 table, and the table is {0}: a UTF-8 mark "
                            "would make it unreadable"),
                          {EncodingName(reader.Encoding())}));
        }
        // A table that has a mark already gets it from WriteMark, so it is not written twice.
        markAdded_ = !reader.HadMark();
    }
    if (mode_ != TMode::Sql) {
        return;
    }
    if (!reader.Options().KeyColumn) {
        throw EUnreadableTable(0,
                               _("--sql needs --key COLUMN, the column that tells records apart"));
    }
    // Numbers are enough to find columns while reading, but an UPDATE has to name them.
    if (reader.Header().empty()) {
        throw EUnreadableTable(
            0, _("--sql needs the columns' names: a header row, or --columns NAME,NAME,..."));
    }
    // Set in the Sql mode only; Statement and KeyProblem use it unchecked and must not be called
    // in another mode.
    keyColumn_ = reader.FindColumn(*reader.Options().KeyColumn);
    auto made =
        TSqlUpdates::Make(settings.Dialect.value_or(DefaultDialect), *settings.SqlTable,
                          reader.HeaderName(reader.NeedColumn()),
                          reader.HeaderName(reader.LevelColumn()), reader.HeaderName(*keyColumn_));
    if (const TSqlError* error = std::get_if<TSqlError>(&made)) {
        throw EUnreadableTable(0, error->Message);
    }
    sql_.emplace(std::move(std::get<TSqlUpdates>(made)));
}

void TRecordOutput::Begin() {
    // A list or statements are UTF-8 whatever the table was: the table's
    // mark in front of them would be a stray character.
    if (mode_ == TMode::Table) {
        writer_.WriteMark();
        if (markAdded_) {
            writer_.Write(MarkOf(TTextEncoding::Utf8));
        }
    }
}

void TRecordOutput::Pass(const TRecord& record) {
    if (mode_ == TMode::Table) {
        writer_.WriteRecord(record);
    } else if (mode_ == TMode::Sql && !record.Blank()) {
        Statement(record, std::nullopt); // its key counts all the same
    }
}

void TRecordOutput::WriteHeader(const TRecord& header, std::string_view text) {
    if (mode_ == TMode::Table) {
        writer_.Write(text);
        writer_.WriteEnd(header);
    }
}

void TRecordOutput::WriteElsewhere(const TRecord& record, const std::optional<TChange>& change) {
    switch (mode_) {
    case TMode::Table: // written by Write itself
    case TMode::Findings:
        return;
    case TMode::List:
        if (change) {
            Out() << reader_.Place(&record, record.Line) << "NeedLevel " << change->Before << " -> "
                  << change->After << " (" << CachedDetail(*change) << ")\n";
        }
        return;
    case TMode::Sql:
        Statement(record, change);
        return;
    }
}

const std::string& TRecordOutput::CachedDetail(const TChange& change) {
    constexpr size_t Most = 4096; // kept at a time: a table of many codes starts afresh
    // The map holds details of one Need at a time, which lets its key leave the Need out. Since it
    // may be cleared here, a returned reference is good only until the next call.
    if (change.Need != detailsNeed_ || details_.size() == Most) {
        details_.clear();
        detailsNeed_ = change.Need;
    }
    // Before fills the upper 32 bits and After the lower. The cast to uint32_t stops a negative
    // After from spreading its sign over Before: 1 and -1 give 0x00000001FFFFFFFF.
    const uint64_t key =
        uint64_t{static_cast<uint32_t>(change.Before)} << 32 | static_cast<uint32_t>(change.After);
    const auto [found, added] = details_.try_emplace(key);
    if (added) {
        found->second = ChangeDetail(change);
    }
    return found->second;
}

std::optional<std::string> TRecordOutput::KeyProblem(const TRecord& record, const TFieldText& key,
                                                     bool changed) {
    // This check and the next apply to unchanged records too: a key that can't be known might
    // equal that of a changed one.
    if (*keyColumn_ >= record.Fields.size()) {
        return _("the record has no key field, so its row cannot be told from the others");
    }
    if (key.Kind == TFieldText::TKind::Invalid) {
        return _("the key cannot be read, so it cannot be told from the others");
    }
    if (!changed) {
        return std::nullopt; // a NULL or an empty key names no row a statement changes
    }
    if (key.Kind == TFieldText::TKind::Null) {
        return _("the key is NULL");
    }
    if (key.Text.empty()) {
        return _("the key is empty");
    }
    if (!IsValidUtf8(key.Text)) {
        return _("the key's escapes make it no UTF-8 text"); // COPY's \xHH or \NNN
    }
    // mariadb --batch writes a NULL and the text 'NULL' alike.
    if (reader_.Options().Format == TTableFormat::MySql && record.Raw(*keyColumn_) == "NULL") {
        return _("the key 'NULL' may be a NULL");
    }
    return std::nullopt;
}

// Checks the record's key, registers it and, for a change, adds the statement. Unchanged records
// come through as well, so that a key they share with a changed one is found.
void TRecordOutput::Statement(const TRecord& record, const std::optional<TChange>& change) {
    if (failure_) {
        return; // nothing will be written; the first reason is the one to give
    }
    const TFieldText key = reader_.Field(record, *keyColumn_);
    if (std::optional<std::string> problem = KeyProblem(record, key, change.has_value())) {
        failure_ = reader_.Place(&record, record.Line) + *problem;
        return;
    }
    // A NULL key gets this far only in an unchanged record, and it is not registered.
    if (key.Kind != TFieldText::TKind::Text) {
        return;
    }
    const std::optional<TKeyRegister::TClash> clash =
        keys_.Add(key.Text, record.Line, change.has_value());
    if (clash && (clash->Changed || change)) {
        failure_ = reader_.Place(&record, record.Line) + ClashMessage(key.Text, *clash);
        return;
    }
    if (!change) {
        return;
    }
    // The old values go in beside the new one because the statement is to change the row only
    // while it is still as read.
    auto statement = sql_->Update({key.Text, change->Need, change->Before, change->After});
    if (const TSqlError* error = std::get_if<TSqlError>(&statement)) {
        failure_ = reader_.Place(&record, record.Line) + error->Message;
        return;
    }
    statements_.push_back(std::move(std::get<std::string>(statement)));
}

int TRecordOutput::Finish(std::ostream& err) {
    // In the table's mode this sends out what the sink still holds, so the table is not complete
    // without a call to Finish.
    sink_.Flush();
    if (mode_ != TMode::Sql) {
        return 0;
    }
    // Nothing is written unless every statement can be.
    if (failure_) {
        // The reason goes to err and out gets no statement, not even the script's opening.
        err << Format(_("{0}: no statement written, nothing changed"), {*failure_}) << '\n';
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
