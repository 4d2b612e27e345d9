// apply: an annotated table back as it was, the added fields taken away, and
// the NeedLevel of each record whose NeedLow or NeedHigh was edited packed
// from the edited halves.
#include "cli/Changes.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace cli {

namespace {

// Where the added fields begin in a record: the delimiter before the first
// of them. Nothing for a record that has not that many fields.
std::optional<size_t> AddedStart(const TRecord& record) {
    if (record.Fields.size() <= AddedColumns.size()) {
        return std::nullopt;
    }
    return record.Fields[record.Fields.size() - AddedColumns.size()].Begin - 1;
}

// An edited half: nothing when the field is empty or NULL (a record of no kind),
// else the number or the finding that says why it is none.
struct THalf {
    bool Given = false;
    uint16_t Value = 0;
    std::string Problem;
};

THalf ReadHalf(const TTableReader& reader, const TRecord& record, size_t index) {
    const TFieldText field = reader.Field(record, index);
    if (field.Kind == TFieldText::TKind::Null ||
        (field.Kind == TFieldText::TKind::Text && field.Text.empty())) {
        return {};
    }
    const std::string_view name = AddedColumns[index + AddedColumns.size() - record.Fields.size()];
    uint32_t value = 0;
    const std::string& text = field.Text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (field.Kind != TFieldText::TKind::Text || error != std::errc() ||
        end != text.data() + text.size() || value > 65535) {
        return {true, 0,
                std::string(name) + ": '" + core::VisibleText(text) +
                    "' is not a half of NeedLevel, a number from 0 to 65535"};
    }
    return {true, static_cast<uint16_t>(value), {}};
}

// The header without the added columns; throws when it has not got them.
std::string HeaderWithoutAdded(const TTableReader& reader) {
    const std::vector<std::string>& header = reader.Header();
    bool added = header.size() > AddedColumns.size();
    for (size_t i = 0; added && i < AddedColumns.size(); ++i) {
        added = reader.HeaderName(header.size() - AddedColumns.size() + i) == AddedColumns[i];
    }
    if (!added) {
        throw EUnreadableTable(1, "the header does not end in the columns annotate adds "
                                  "(NeedKind, NeedLowMeaning, NeedLow, NeedHighMeaning, NeedHigh)");
    }
    if (std::max(reader.NeedColumn(), reader.LevelColumn()) >=
        header.size() - AddedColumns.size()) {
        throw EUnreadableTable(1,
                               "the Need or NeedLevel column is one of the columns annotate adds");
    }
    const TRecord& record = reader.HeaderRecord();
    return std::string(record.Text.substr(0, *AddedStart(record))) + std::string(record.LineEnd);
}

int Run(TTableRun& run) {
    TTableReader& reader = run.Reader;
    const std::string header = reader.Options().Header ? HeaderWithoutAdded(reader) : "";
    TChangeOutput output(run);
    run.Output.WriteMark();
    if (reader.Options().Header) {
        output.Record(reader.HeaderRecord(), header, std::nullopt);
    }
    size_t read = 0;
    size_t changed = 0;
    TRecord record;
    std::string text;
    while (run.Output.Out() && reader.Next(record)) {
        const std::optional<size_t> start = AddedStart(record);
        const std::optional<std::string> problem =
            record.Blank() ? std::nullopt : reader.Problem(record);
        read += record.Blank() ? 0 : 1;
        if (record.Blank() || (problem && record.Unfinished())) {
            // annotate added nothing to these
            if (problem) {
                run.Findings.Report(record, *problem, record.OpenQuoteLine);
            }
            output.Record(record, record.Text, std::nullopt);
            continue;
        }
        if (!start) {
            run.Findings.Report(record, "lacks the fields annotate adds");
            output.Record(record, record.Text, std::nullopt);
            continue;
        }
        text.assign(record.Text.substr(0, *start)).append(record.LineEnd);
        const size_t first = record.Fields.size() - AddedColumns.size();
        // A record too short for its own Need and NeedLevel has only empty halves.
        const bool ownFields = std::max(reader.NeedColumn(), reader.LevelColumn()) < first;
        const THalf low = problem ? THalf{} : ReadHalf(reader, record, first + AddedLow);
        const THalf high = problem ? THalf{} : ReadHalf(reader, record, first + AddedHigh);
        std::optional<TChange> change;
        TRequirement requirement;
        std::string levelProblem;
        const TIntegerField::TKind level =
            low.Given || high.Given ? ReadRequirement(reader, record, requirement, levelProblem)
                                    : TIntegerField::TKind::Bad;
        if (problem) {
            run.Findings.Report(record, *problem);
        } else if (!low.Problem.empty() || !high.Problem.empty()) {
            run.Findings.Report(record, low.Problem.empty() ? high.Problem : low.Problem);
        } else if (low.Given && !ownFields) {
            run.Findings.Report(record, "has no Need or NeedLevel field of its own");
        } else if (low.Given != high.Given) {
            run.Findings.Report(record, "NeedLow and NeedHigh are edited together or not at all");
        } else if (low.Given && level != TIntegerField::TKind::Number) {
            run.Findings.Report(record, level == TIntegerField::TKind::Null
                                            ? "Need or NeedLevel is NULL"
                                            : levelProblem);
        } else if (low.Given) {
            const core::TNeedLevelHalves before = core::UnpackNeedLevel(requirement.Level);
            const int32_t after = core::PackNeedLevel(low.Value, high.Value);
            if (after != requirement.Level) {
                ++changed;
                change =
                    TChange{requirement.Level, after,
                            ChangeDetail(requirement.Need, before, core::UnpackNeedLevel(after))};
                text = reader.ReplaceField(record, reader.LevelColumn(), core::IntToStr(after),
                                           *start);
            }
        }
        output.Record(record, text, change);
    }
    const int status = output.Finish();
    const int found =
        Summarize(reader, run.Err, {{"records read", read}, {"changed", changed}}, run.Findings);
    return status != 0 ? status : found;
}

} // namespace

extern const TTableCommand ApplyCommand{
    "apply",
    "an annotated table back as it was before annotate, the added fields taken\n"
    "away, the NeedLevel of each record whose NeedLow or NeedHigh was edited\n"
    "packed from the edited halves",
    {ListOption},
    {SqlOption, DialectOption},
    false,
    ValidateChangeOptions,
    Run,
};

} // namespace cli
