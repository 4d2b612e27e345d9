// annotate: the table again, every byte as it was, with what each record's
// Need and NeedLevel mean added as fields: what each half means and holds,
// and the NeedLevel as it was read.
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/TableCommand.h"
#include "core/Calculator.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <unordered_map>

namespace cli {

namespace {

// The fields annotate adds to a record, as the table writes them, put
// together in one buffer kept from one record to the next.
class TAddedFields {
public:
    explicit TAddedFields(TTableReader& reader) : reader_(reader), escaping_(reader.Escaping()) {}

    void Names() {
        text_.clear();
        for (const std::string_view name : AddedColumns) {
            Append(name);
        }
    }

    // A record whose Need and NeedLevel could not be read: every field empty.
    void None() {
        text_.clear();
        for (size_t i = 0; i < AddedColumns.size(); ++i) {
            Append({});
        }
    }

    // What a record means; false when no kind fits it. The NeedLevel as read is kept either way,
    // for apply to tell which the user edited, the NeedLevel or its halves.
    bool Meaning(const TRequirement& requirement, std::string_view levelText) {
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        const uint32_t fitting = FittingKinds(requirement.Need, halves);
        text_.clear();
        if (fitting == 0) {
            for (size_t i = 0; i < AddedLevelRead; ++i) {
                Append({});
            }
        } else {
            const TMeaning& meaning = MeaningOf(fitting);
            text_ += meaning.Kind;
            text_ += meaning.Low;
            Append(core::IntToStr(halves.low));
            text_ += meaning.High;
            Append(core::IntToStr(halves.high));
        }
        Append(levelText);
        return fitting != 0;
    }

    // The record with the fields before its line end.
    void Write(TRecordOutput& output, const TRecord& record) {
        text_ += record.LineEnd;
        output.WriteExtended(record, record.Body(), text_);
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
        // MySQL's and PostgreSQL's text formats write a field without a value
        // as NULL, which LOAD DATA and COPY take into a column of any type.
        if (field.empty() && escaping_) {
            out += "\\N";
        } else {
            reader_.AppendField(out, field);
        }
    }

    const TMeaning& MeaningOf(uint32_t fitting) {
        auto found = meanings_.find(fitting);
        if (found != meanings_.end()) {
            return found->second;
        }
        const TKindTexts texts = KindTexts(fitting);
        TMeaning meaning;
        AppendTo(meaning.Kind, texts.Kind);
        AppendTo(meaning.Low, texts.Low);
        AppendTo(meaning.High, texts.High);
        return meanings_.emplace(fitting, std::move(meaning)).first->second;
    }

    TTableReader& reader_;
    bool escaping_;
    std::string text_;
    std::unordered_map<uint32_t, TMeaning> meanings_; // by the kinds that fit
};

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class TAnnotate : public TTableCommand {
public:
    // A record of another number of fields than the header gets empty added
    // fields: which of its fields are Need and NeedLevel cannot be told.
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }

    void Header(TTableRun& run) override {
        added_.emplace(run.Reader);
        if (run.Reader.Options().Header) {
            added_->Names();
            Write(run, run.Reader.HeaderRecord());
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        using TClass = TClassifiedRecord::TClass;
        const TRecord& record = classified.Record;
        if (classified.ExpectedFields ||
            (classified.Class != TClass::Kinds && classified.Class != TClass::OtherCode)) {
            added_->None();
        } else if (added_->Meaning(classified.Requirement, LevelText(run.Reader, classified))) {
            ++annotated_;
        } else if (classified.Class == TClass::Kinds) {
            const TRequirement& requirement = classified.Requirement;
            run.Findings.Report(
                record,
                Format(_("no requirement kind has Need {0} with NeedLevel {1}"),
                       {core::IntToStr(requirement.Need), core::IntToStr(requirement.Level)}));
        }
        Write(run, record);
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{N_("annotated"), annotated_},
                {N_("with other codes"), run.Counted(TClassifiedRecord::TClass::OtherCode)}};
    }

private:
    void Write(TTableRun& run, const TRecord& record) { added_->Write(run.Output, record); }

    // The NeedLevel as a plain decimal: the field's own bytes where they are one.
    std::string_view LevelText(const TTableReader& reader, const TClassifiedRecord& classified) {
        const std::string_view raw = classified.Record.Raw(reader.LevelColumn());
        if (IsDigits(raw)) {
            return raw;
        }
        level_ = core::IntToStr(classified.Requirement.Level);
        return level_;
    }

    std::optional<TAddedFields> added_;
    std::string level_;
    size_t annotated_ = 0;
};

int Run(const TInvocation& invocation) {
    TAnnotate annotate;
    return RunTableCommand(invocation, annotate);
}

} // namespace

extern const TCommand AnnotateCommand{
    .Name = "annotate",
    .Operands = "[OPTIONS] [FILE]",
    .Summary = N_("the table again, every byte as it was, with five fields added to each\n"
                  "record: the kind (NeedKind), what the low half means and its value\n"
                  "(NeedLowMeaning, NeedLow), the same for the high half (NeedHighMeaning,\n"
                  "NeedHigh); messages and a summary go to standard error"),
    .Run = Run,
};

} // namespace cli
