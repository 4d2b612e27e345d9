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

// Why a record's edited halves cannot be taken, or nothing.
std::string_view EditProblem(const THalf& low, const THalf& high, bool ownFields,
                             const TClassifiedRecord& classified) {
    using TClass = TClassifiedRecord::TClass;
    if (!low.Problem.empty()) {
        return low.Problem;
    }
    if (!high.Problem.empty()) {
        return high.Problem;
    }
    if (low.Given && !ownFields) {
        return "has no Need or NeedLevel field of its own";
    }
    if (low.Given != high.Given) {
        return "NeedLow and NeedHigh are edited together or not at all";
    }
    if (low.Given && classified.Class == TClass::Null) {
        return "Need or NeedLevel is NULL";
    }
    if (low.Given && classified.Class == TClass::BadField) {
        return classified.Finding;
    }
    return {};
}

// The header without the added columns; throws when it has not got them.
std::string HeaderWithoutAdded(const TTableReader& reader) {
    const std::vector<std::string>& header = reader.Header();
    bool added = header.size() > AddedColumns.size();
    for (size_t i = 0; added && i < AddedColumns.size(); ++i) {
        added = reader.HeaderName(header.size() - AddedColumns.size() + i) == AddedColumns[i];
    }
    if (!added) {
        std::string names;
        for (const std::string_view name : AddedColumns) {
            names.append(names.empty() ? "" : ", ").append(name);
        }
        throw EUnreadableTable(1, "the header does not end in the columns annotate adds (" + names +
                                      ")");
    }
    if (std::max(reader.NeedColumn(), reader.LevelColumn()) >=
        header.size() - AddedColumns.size()) {
        throw EUnreadableTable(1,
                               "the Need or NeedLevel column is one of the columns annotate adds");
    }
    const TRecord& record = reader.HeaderRecord();
    return std::string(record.Text.substr(0, *AddedStart(record))) + std::string(record.LineEnd);
}

class TApply : public TTableCommand {
public:
    TRecordOutput::TMode Mode(const TSettings& settings) const override {
        return ChangeMode(settings);
    }
    // Its own fields are judged only where a record's halves were edited:
    // annotate has told of the others already.
    bool ReportsBadFields() const override { return false; }

    void Header(TTableRun& run) override {
        if (run.Reader.Options().Header) {
            run.Output.Write(run.Reader.HeaderRecord(), HeaderWithoutAdded(run.Reader));
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        const TRecord& record = classified.Record;
        const std::optional<size_t> start = AddedStart(record);
        if (!start) {
            if (classified.Class != TClassifiedRecord::TClass::Unreadable) {
                run.Findings.Report(record, "lacks the fields annotate adds");
            }
            run.Output.Write(record, record.Text);
            return;
        }
        text_.assign(record.Text.substr(0, *start)).append(record.LineEnd);
        std::optional<TChange> change;
        if (classified.Class != TClassifiedRecord::TClass::Unreadable) {
            change = Edited(run, classified, *start);
        }
        run.Output.Write(record, text_, change);
    }

    TCounts Counts(const TTableRun&) const override { return {{"changed", changed_}}; }

private:
    // The change the edited halves make, or nothing; a finding where they
    // cannot be taken.
    std::optional<TChange> Edited(TTableRun& run, const TClassifiedRecord& classified,
                                  size_t start) {
        TTableReader& reader = run.Reader;
        const TRecord& record = classified.Record;
        const size_t first = record.Fields.size() - AddedColumns.size();
        // A record too short for its own Need and NeedLevel has only empty halves.
        const bool ownFields = std::max(reader.NeedColumn(), reader.LevelColumn()) < first;
        const THalf low = ReadHalf(reader, record, first + AddedLow);
        const THalf high = ReadHalf(reader, record, first + AddedHigh);
        const std::string_view problem = EditProblem(low, high, ownFields, classified);
        if (!problem.empty()) {
            run.Findings.Report(record, problem);
            return std::nullopt;
        }
        if (!low.Given) {
            return std::nullopt;
        }
        const TRequirement& requirement = classified.Requirement;
        const int32_t after = core::PackNeedLevel(low.Value, high.Value);
        if (after == requirement.Level) {
            return std::nullopt;
        }
        ++changed_;
        text_ = reader.ReplaceField(record, reader.LevelColumn(), core::IntToStr(after), start);
        return ChangeOf(requirement, after);
    }

    std::string text_;
    size_t changed_ = 0;
};

int Run(const TInvocation& invocation) {
    TApply apply;
    return RunTableCommand(invocation, apply);
}

} // namespace

extern const TCommand ApplyCommand{
    .Name = "apply",
    .Operands = "[OPTIONS] [FILE]",
    .Summary = "an annotated table back as it was before annotate, the added fields taken\n"
               "away, the NeedLevel of each record whose NeedLow or NeedHigh was edited\n"
               "packed from the edited halves",
    .Validate = ValidateChangeOptions,
    .Run = Run,
};

} // namespace cli
