// annotate: the table again, every byte as it was, with what each record's
// Need and NeedLevel mean added as fields: what each half means and holds,
// and the NeedLevel as it was read.
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/TableCommand.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace cli {

namespace {

// The fields annotate adds to each record, written with the record straight
// into the output in the table's own bytes. The texts that repeat, the kinds'
// and an empty field, are converted once.
class TAddedFields {
public:
    TAddedFields(TTableReader& reader, TTableWriter& writer)
        : reader_(reader), writer_(writer), escaping_(reader.Escaping()),
          delimiter_(reader.Delimiter()), empty_(Encoded({})) {}

    // The header row with the added fields' names.
    void Names(const TRecord& header) {
        writer_.Write(header.Body());
        for (const std::string_view name : AddedColumns) {
            writer_.WriteEncoded(Encoded(name));
        }
        End(header);
    }

    // A record whose Need and NeedLevel could not be read: every field empty.
    void None(const TRecord& record) {
        writer_.Write(record.Body());
        WriteEmpty(AddedColumns.size());
        End(record);
    }

    // What a record means; false when no kind fits it. The NeedLevel as read is kept either way,
    // for apply to tell which the user edited, the NeedLevel or its halves: its own digits, or
    // the number where the field is quoted, escaped or signed.
    bool Meaning(const TRecord& record, const TRequirement& requirement,
                 std::string_view levelField) {
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        const uint32_t fitting = FittingKinds(requirement.Need, halves);
        writer_.Write(record.Body());
        if (fitting == 0) {
            WriteEmpty(AddedLevelRead);
        } else {
            const TMeaning& meaning = MeaningOf(fitting);
            writer_.WriteEncoded(meaning.Kind);
            writer_.WriteEncoded(meaning.Low);
            WriteNumber(halves.low);
            writer_.WriteEncoded(meaning.High);
            WriteNumber(halves.high);
        }
        if (IsDigits(levelField)) {
            WritePlain(levelField);
        } else {
            WriteNumber(requirement.Level);
        }
        End(record);
        return fitting != 0;
    }

private:
    // The text fields of a set of kinds, each with its delimiter before it,
    // in the table's bytes.
    struct TMeaning {
        std::string Kind;
        std::string Low;
        std::string High;
    };

    static bool IsDigits(std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // A field with its delimiter before it, in the table's bytes.
    std::string Encoded(std::string_view field) {
        std::string text(1, delimiter_);
        // MySQL's and PostgreSQL's text formats write a field without a value
        // as NULL, which LOAD DATA and COPY take into a column of any type.
        if (field.empty() && escaping_) {
            text += "\\N";
        } else {
            reader_.AppendField(text, field);
        }
        std::string encoded;
        writer_.Encode(encoded, text);
        return encoded;
    }

    void WriteEmpty(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            writer_.WriteEncoded(empty_);
        }
    }

    // An ASCII field that needs neither quotes nor escapes in any format, as a number.
    void WritePlain(std::string_view field) {
        writer_.WriteAscii({&delimiter_, 1});
        writer_.WriteAscii(field);
    }

    void WriteNumber(int32_t value) {
        std::array<char, 12> field{}; // the delimiter and "-2147483648"
        field[0] = delimiter_;
        const char* const end =
            std::to_chars(field.data() + 1, field.data() + field.size(), value).ptr;
        writer_.WriteAscii({field.data(), static_cast<size_t>(end - field.data())});
    }

    void End(const TRecord& record) {
        writer_.WriteAscii(record.LineEnd);
        writer_.WriteEnd(record);
    }

    const TMeaning& MeaningOf(uint32_t fitting) {
        return meanings_.Get(fitting, [&](uint32_t kinds) {
            const TKindTexts texts = KindTexts(kinds);
            return TMeaning{Encoded(texts.Kind), Encoded(texts.Low), Encoded(texts.High)};
        });
    }

    TTableReader& reader_;
    TTableWriter& writer_;
    bool escaping_;
    char delimiter_;
    std::string empty_; // an empty field
    TByKindSet<TMeaning> meanings_;
};

// A column of the name of one annotate adds would make the table ambiguous,
// one apply refuses: an annotated table annotated again, most often.
void RefuseAddedNames(const TTableReader& reader) {
    for (size_t column = 0; column < reader.Header().size(); ++column) {
        for (const std::string_view added : AddedColumns) {
            if (SameIgnoringCase(reader.HeaderName(column), added)) {
                throw EUnreadableTable(
                    1, Format(_("the header has a column named {0} already, one of those annotate "
                                "adds: apply the table first, or rename the column"),
                              {reader.HeaderName(column)}));
            }
        }
    }
}

class TAnnotate : public TTableCommand {
public:
    // A record of another number of fields than the header gets empty added
    // fields: which of its fields are Need and NeedLevel cannot be told.
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }

    void Header(TTableRun& run) override {
        added_.emplace(run.Reader, run.Output.Writer());
        if (run.Reader.Options().Header) {
            RefuseAddedNames(run.Reader);
            added_->Names(run.Reader.HeaderRecord());
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        using TClass = TClassifiedRecord::TClass;
        const TRecord& record = classified.Record;
        if (classified.ExpectedFields ||
            (classified.Class != TClass::Kinds && classified.Class != TClass::OtherCode)) {
            added_->None(record);
        } else if (added_->Meaning(record, classified.Requirement,
                                   record.Raw(run.Reader.LevelColumn()))) {
            ++annotated_;
        } else if (classified.Class == TClass::Kinds) {
            const TRequirement& requirement = classified.Requirement;
            run.Findings.Report(record, NoKindFinding(core::IntToStr(requirement.Need),
                                                      core::IntToStr(requirement.Level)));
        }
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{N_("annotated"), annotated_},
                {N_("with other codes"), run.Counted(TClassifiedRecord::TClass::OtherCode)}};
    }

private:
    std::optional<TAddedFields> added_;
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
