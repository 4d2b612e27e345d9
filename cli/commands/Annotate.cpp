// annotate: the table again, every byte as it was, with what each record's
// Need and NeedLevel mean added as five fields.
#include "cli/Kinds.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <cstdint>
#include <ostream>
#include <unordered_map>

namespace cli {

namespace {

// The fields annotate adds to a record, as the table writes them, put
// together in one buffer kept from one record to the next.
class TAddedFields {
public:
    explicit TAddedFields(TTableReader& reader)
        : reader_(reader), mySql_(reader.Options().Format == TTableFormat::MySql) {}

    void Names() {
        text_.clear();
        for (const std::string_view name : AddedColumns) {
            Append(name);
        }
    }

    // No meaning: every field empty.
    void None() {
        text_.clear();
        for (size_t i = 0; i < AddedColumns.size(); ++i) {
            Append({});
        }
    }

    // What the record means; false, and no fields, when its Need names kinds
    // that do not fit it.
    bool Meaning(const TRequirement& requirement) {
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        uint32_t fitting = 0; // the kinds that fit, one bit each
        for (const core::TRequirementKind* kind : KindsOfCode(requirement.Need)) {
            if (KindFits(*kind, halves)) {
                fitting |= 1u << (kind - core::RequirementKinds.data());
            }
        }
        if (fitting == 0) {
            return false;
        }
        const TMeaning& meaning = MeaningOf(fitting);
        text_.clear();
        text_ += meaning.Kind;
        text_ += meaning.Low;
        Append(core::IntToStr(halves.low));
        text_ += meaning.High;
        Append(core::IntToStr(halves.high));
        return true;
    }

    // The record with the fields before its line end.
    void Write(TTableWriter& output, const TRecord& record) {
        output.Write(record.Body());
        text_ += record.LineEnd;
        output.Write(text_);
    }

private:
    // The text fields of a set of kinds, each with its delimiter before it.
    struct TMeaning {
        std::string Kind;
        std::string Low;
        std::string High;
    };

    void Append(std::string_view field) { AppendTo(text_, field); }

    void AppendTo(std::string& out, std::string_view field) {
        out += reader_.Delimiter();
        // MySQL's format writes a field without a value as NULL, which LOAD
        // DATA takes into a column of any type.
        if (field.empty() && mySql_) {
            out += "\\N";
        } else {
            reader_.AppendField(out, field);
        }
    }

    // Two kinds of one code share a field, joined so that no added field
    // ever holds a delimiter, a tab or a line break.
    const TMeaning& MeaningOf(uint32_t fitting) {
        auto found = meanings_.find(fitting);
        if (found != meanings_.end()) {
            return found->second;
        }
        std::string kinds;
        std::string lows;
        std::string highs;
        for (size_t i = 0; i < core::RequirementKinds.size(); ++i) {
            if (fitting & (1u << i)) {
                const core::TRequirementKind& kind = core::RequirementKinds[i];
                const std::string_view separator = kinds.empty() ? "" : " / ";
                kinds.append(separator).append(kind.ListText);
                lows.append(separator).append(kind.LowCaption);
                highs.append(separator).append(kind.HighCaption);
            }
        }
        TMeaning meaning;
        AppendTo(meaning.Kind, kinds);
        AppendTo(meaning.Low, lows);
        AppendTo(meaning.High, highs);
        return meanings_.emplace(fitting, std::move(meaning)).first->second;
    }

    TTableReader& reader_;
    bool mySql_;
    std::string text_;
    std::unordered_map<uint32_t, TMeaning> meanings_; // by the kinds that fit
};

int Run(TTableRun& run) {
    TTableReader& reader = run.Reader;
    TAddedFields added(reader);
    run.Output.WriteMark();
    if (reader.Options().Header) {
        added.Names();
        added.Write(run.Output, reader.HeaderRecord());
    }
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
                added.None();
                added.Write(run.Output, record);
            }
            continue;
        }
        bool explained = false;
        TRequirement requirement;
        std::string finding;
        const TIntegerField::TKind kind = ReadRequirement(reader, record, requirement, finding);
        if (kind == TIntegerField::TKind::Bad) {
            run.Findings.Report(record, finding);
        } else if (kind == TIntegerField::TKind::Null) {
            ++nulls;
        } else if (KindsOfCode(requirement.Need).empty()) {
            ++otherCodes; // a code of the game's that no kind here describes
        } else if (added.Meaning(requirement)) {
            ++annotated;
            explained = true;
        } else {
            run.Findings.Report(record, "no requirement kind has Need " +
                                            core::IntToStr(requirement.Need) + " with NeedLevel " +
                                            core::IntToStr(requirement.Level));
        }
        if (!explained) {
            added.None();
        }
        added.Write(run.Output, record);
    }
    return Summarize(
        reader, run.Err,
        {{"records read", read}, {"annotated", annotated}, {"with other codes", otherCodes}},
        run.Findings, nulls);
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
