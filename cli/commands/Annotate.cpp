// annotate: the table again, every byte as it was, with what each record's
// Need and NeedLevel mean added as fields: what each half means and holds,
// and the NeedLevel as it was read.
#include "cli/Encoding.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "cli/Streams.h"
#include "cli/TableCommand.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

namespace {

TAsciiForm AsciiFormOf(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf16LittleEndian:
        return TAsciiForm::Utf16Little;
    case TTextEncoding::Utf16BigEndian:
        return TAsciiForm::Utf16Big;
    default:
        return TAsciiForm::Byte;
    }
}

// A line end is at most two bytes, too few to be worth a copy's call.
template <TAsciiForm Form> char* PutLineEnd(char* out, std::string_view lineEnd) {
    if (!lineEnd.empty()) {
        out = PutChar<Form>(out, lineEnd[0]);
        if (lineEnd.size() == 2) {
            out = PutChar<Form>(out, lineEnd[1]);
        }
    }
    return out;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The NeedLevel's own digits where the number written afresh would differ
// from them, that is where they have leading zeros; else empty.
std::string_view DigitsToKeep(std::string_view levelField) {
    return levelField.size() > 1 && levelField[0] == '0' && IsDigits(levelField)
               ? levelField
               : std::string_view();
}

// The fields annotate adds to each record, written with the record straight
// into the output in the table's own bytes. The texts that repeat, the kinds'
// and the empty fields, are converted once; a record's numbers are written
// in place.
class TAddedFields {
public:
    TAddedFields(TTableReader& reader, TTableWriter& writer)
        : reader_(reader), writer_(writer), delimiter_(reader.Delimiter()),
          form_(AsciiFormOf(reader.Encoding())) {
        const std::string empty = Encoded({});
        for (size_t i = 0; i < AddedLevelRead; ++i) {
            emptyMeaning_ += empty;
        }
        emptyFields_ = emptyMeaning_ + empty;
    }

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
        writer_.WriteEncoded(emptyFields_);
        End(record);
    }

    // What a record means; false when no kind fits it. The NeedLevel as read is kept either way,
    // for apply to tell which the user edited, the NeedLevel or its halves: its own digits, or
    // the number where the field is quoted, escaped or signed.
    bool Meaning(const TRecord& record, const TClassifiedRecord& classified,
                 std::string_view levelField) {
        const TRequirement& requirement = classified.Requirement;
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(requirement.Level);
        const uint32_t fitting = FittingKinds(*classified.Code, halves);
        const std::string_view levelText = classified.LevelText;
        const TAddedValues added{fitting == 0 ? nullptr : &MeaningOf(fitting), halves,
                                 requirement.Level,
                                 levelText.empty() ? DigitsToKeep(levelField) : levelText};
        switch (form_) {
        case TAsciiForm::Byte:
            Put<TAsciiForm::Byte>(record, added);
            break;
        case TAsciiForm::Utf16Little:
            Put<TAsciiForm::Utf16Little>(record, added);
            break;
        case TAsciiForm::Utf16Big:
            Put<TAsciiForm::Utf16Big>(record, added);
            break;
        }
        writer_.WriteEnd(record);
        return fitting != 0;
    }

private:
    // The record with its added fields and line end, in one piece of the
    // output where they fit in one, as nearly every record does.
    template <TAsciiForm Form> void Put(const TRecord& record, const TAddedValues& added) {
        constexpr size_t Unit = UnitSize<Form>;
        const std::string_view body = record.Body();
        const size_t size = (Unit == 1 ? body.size() : 0) + AddedRoom<Form>(added, emptyMeaning_) +
                            Unit * record.LineEnd.size();
        if (size > TOutputSink::BlockSize) {
            PutInPieces(record, added);
            return;
        }
        if constexpr (Unit != 1) {
            writer_.Write(body); // UTF-8 within, widened again
        }
        char* out = writer_.Room(size);
        if constexpr (Unit == 1) {
            out = std::copy(body.begin(), body.end(), out);
        }
        out = PutAddedFields<Form>(out, delimiter_, added, emptyMeaning_);
        out = PutLineEnd<Form>(out, record.LineEnd);
        writer_.Advance(out);
    }

    // The same for a record too long for one piece.
    void PutInPieces(const TRecord& record, const TAddedValues& added) {
        writer_.Write(record.Body());
        if (added.Meaning) {
            writer_.WriteEncoded(added.Meaning->KindAndLow);
            WriteNumber(added.Halves.low);
            writer_.WriteEncoded(added.Meaning->High);
            WriteNumber(added.Halves.high);
        } else {
            writer_.WriteEncoded(emptyMeaning_);
        }
        if (added.LevelDigits.empty()) {
            WriteNumber(added.Level);
        } else {
            writer_.WriteAscii({&delimiter_, 1});
            writer_.WriteAscii(added.LevelDigits);
        }
        writer_.WriteAscii(record.LineEnd);
    }

    // An added text field in the table's bytes.
    std::string Encoded(std::string_view field) {
        std::string encoded;
        writer_.Encode(encoded, AddedTextField(reader_, field));
        return encoded;
    }

    void WriteNumber(int32_t value) {
        std::array<char, NumberFieldLength> field{};
        const char* const end = PutNumberField<TAsciiForm::Byte>(field.data(), delimiter_, value);
        writer_.WriteAscii({field.data(), static_cast<size_t>(end - field.data())});
    }

    void End(const TRecord& record) {
        writer_.WriteAscii(record.LineEnd);
        writer_.WriteEnd(record);
    }

    // The meaning fields of a set of kinds in the table's bytes.
    const TAddedMeaning& MeaningOf(uint32_t fitting) {
        return meanings_.Get(fitting, [&](uint32_t kinds) {
            const TAddedMeaning meaning = AddedMeaningOf(reader_, kinds);
            TAddedMeaning encoded;
            writer_.Encode(encoded.KindAndLow, meaning.KindAndLow);
            writer_.Encode(encoded.High, meaning.High);
            return encoded;
        });
    }

    TTableReader& reader_;
    TTableWriter& writer_;
    char delimiter_;
    TAsciiForm form_;
    std::string emptyFields_;  // every added field, empty
    std::string emptyMeaning_; // those but NeedLevelRead
    TByKindSet<TAddedMeaning> meanings_;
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
        } else if (added_->Meaning(record, classified, record.Raw(run.Reader.LevelColumn()))) {
            ++annotated_;
        } else if (classified.Class == TClass::Kinds) {
            const TRequirement& requirement = classified.Requirement;
            run.Findings.Report(record, NoKindFinding(core::IntToStr(requirement.Need),
                                                      core::IntToStr(requirement.Level), noKind_));
        }
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{N_("annotated"), annotated_},
                {N_("with other codes"), run.Counted(TClassifiedRecord::TClass::OtherCode)}};
    }

private:
    std::optional<TAddedFields> added_;
    const char* noKind_ = NoKindPattern();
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
