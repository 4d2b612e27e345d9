// annotate: the table again, every byte as it was, with what each record's
// Need and NeedLevel mean added as five fields.
#include "cli/Kinds.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <array>
#include <ostream>

namespace cli {

namespace {

using TAdded = std::array<std::string, AddedColumns.size()>;

// The record with the added fields before its line end; fields is the
// buffer they are put together in, kept from one record to the next.
void WriteWithAdded(TTableRun& run, const TRecord& record, const TAdded& added,
                    std::string& fields) {
    run.Output.Write(record.Body());
    fields.clear();
    // MySQL's format writes a field without a value as NULL, which LOAD DATA
    // takes into a column of any type.
    const bool mySql = run.Reader.Options().Format == TTableFormat::MySql;
    for (const std::string& field : added) {
        fields += run.Reader.Delimiter();
        if (field.empty() && mySql) {
            fields += "\\N";
        } else {
            run.Reader.AppendField(fields, field);
        }
    }
    fields += record.LineEnd;
    run.Output.Write(fields);
}

// Two kinds of one code share a field, joined so that no added field ever
// holds a delimiter, a tab or a line break.
void Join(std::string& field, std::string_view text) {
    field.append(field.empty() ? "" : " / ").append(text);
}

// What the record means; false when its Need names kinds that do not fit it.
bool Explain(const TRequirement& requirement, TAdded& added) {
    for (std::string& field : added) {
        field.clear();
    }
    const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
    for (const core::TRequirementKind* kind : KindsOfCode(requirement.Need)) {
        if (KindFits(*kind, halves)) {
            Join(added[0], kind->ListText);
            Join(added[1], kind->LowCaption);
            Join(added[3], kind->HighCaption);
        }
    }
    added[2] = core::IntToStr(halves.low);
    added[4] = core::IntToStr(halves.high);
    return !added[0].empty();
}

int Run(TTableRun& run) {
    TTableReader& reader = run.Reader;
    std::string fields;
    run.Output.WriteMark();
    if (reader.Options().Header) {
        TAdded names;
        std::copy(AddedColumns.begin(), AddedColumns.end(), names.begin());
        WriteWithAdded(run, reader.HeaderRecord(), names, fields);
    }
    const TAdded none;
    TAdded added; // kept from one record to the next, with its memory
    size_t read = 0;
    size_t annotated = 0;
    size_t otherCodes = 0;
    size_t nulls = 0;
    TRecord record;
    while (run.Output.Out() && reader.Next(record)) {
        if (record.Blank()) {
            run.Output.WriteRecord(record); // no record, as in every CSV reader
            continue;
        }
        ++read;
        if (const std::optional<std::string> problem = reader.Problem(record)) {
            run.Findings.Report(record, *problem, record.OpenQuoteLine);
            if (record.Unfinished()) {
                run.Output.WriteRecord(record); // fields added there would not be fields
            } else {
                WriteWithAdded(run, record, none, fields);
            }
            continue;
        }
        const TAdded* written = &none;
        TRequirement requirement;
        std::string finding;
        const TIntegerField::TKind kind = ReadRequirement(reader, record, requirement, finding);
        if (kind == TIntegerField::TKind::Bad) {
            run.Findings.Report(record, finding);
        } else if (kind == TIntegerField::TKind::Null) {
            ++nulls;
        } else if (KindsOfCode(requirement.Need).empty()) {
            ++otherCodes; // a code of the game's that no kind here describes
        } else if (Explain(requirement, added)) {
            ++annotated;
            written = &added;
        } else {
            run.Findings.Report(record, "no requirement kind has Need " +
                                            core::IntToStr(requirement.Need) + " with NeedLevel " +
                                            core::IntToStr(requirement.Level));
        }
        WriteWithAdded(run, record, *written, fields);
    }
    TCounts counts{
        {"records read", read}, {"annotated", annotated}, {"with other codes", otherCodes}};
    if (reader.Options().Format == TTableFormat::MySql) {
        counts.emplace_back("NULL", nulls);
    }
    return Summarize(reader, run.Err, counts, run.Findings);
}

} // namespace

extern const TTableCommand AnnotateCommand{
    "annotate",
    "the table again, every byte as it was, with five fields added to each\n"
    "record: the kind (NeedKind), what the low half means and its value\n"
    "(NeedLowMeaning, NeedLow), the same for the high half (NeedHighMeaning,\n"
    "NeedHigh); messages and a summary go to standard error",
    {},
    {},
    false,
    nullptr,
    Run,
};

} // namespace cli
