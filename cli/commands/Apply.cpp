// apply: an annotated table back as it was, the added fields taken away, and
// the NeedLevel of each edited record set: packed from its edited halves, or
// as the user typed it.
#include "cli/Changes.h"
#include "cli/Kinds.h"
#include "cli/Messages.h"
#include "cli/TableCommand.h"
#include "cli/Text.h"
#include "core/Calculator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

namespace {

using TClass = TClassifiedRecord::TClass;

// A column where a record's bytes are cut: an added field taken away, or
// NeedLevel's rewritten.
struct TCut {
    size_t Column = 0;
    // The last column of the cut: added fields side by side leave as one.
    size_t Last = 0;
    bool Added = false;
    // An added field with only added fields before it, which leaves with
    // the delimiter after it: the record must not begin with a delimiter.
    bool Leading = false;
};

// Where annotate's fields are: found in the header by their names, or,
// without a header, the last ones of every record.
struct TAddedLayout {
    std::array<std::optional<size_t>, AddedColumns.size()> Columns{};
    std::vector<bool> IsAdded; // by column
    // In column order, so that the fields between them are copied unlooked at.
    std::vector<TCut> Cuts;
    // Without a header, a first record too short for its own Need and
    // NeedLevel: annotate added only empty fields to the records like it.
    bool NoOwnFields = false;
    // Where annotate's fields are the last of each record, in its order, as
    // it writes them: the first of them.
    std::optional<size_t> TrailingFrom{};
};

// A number of an added field: nothing when the field is empty or NULL, else
// the number or the finding that says why it is none.
struct TNumber {
    bool Given = false;
    int64_t Value = 0;
    std::string Problem;
};

TNumber NotANumber(std::string_view name, std::string_view text, const char* what) {
    return {true, 0, Format(_("{0}: '{1}' is not {2}"), {name, core::VisibleText(text), _(what)})};
}

// Digits alone, as annotate writes its numbers, few enough that no bound is passed.
bool ReadDigits(std::string_view text, int64_t& value) {
    constexpr size_t Safe = 18;
    const int64_t read = text.empty() || text.size() > Safe ? -1 : DigitsValue(text);
    if (read < 0) {
        return false;
    }
    value = read;
    return true;
}

TNumber ReadNumberOfText(const TTableReader& reader, const TRecord& record, size_t column,
                         std::string_view name, int64_t first, int64_t last, const char* what) {
    int64_t value = 0;
    const auto whole = [&](std::string_view text) {
        if (ReadDigits(text, value)) {
            return true;
        }
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    const auto given = [&](std::string_view text) {
        return value >= first && value <= last ? TNumber{true, value, {}}
                                               : NotANumber(name, text, what);
    };
    // Most are as annotate wrote them, empty or digits, which read the same
    // in every encoding, quoting and escaping.
    if (column < record.Fields.size()) {
        const std::string_view raw = record.Raw(column);
        if (raw.empty()) {
            return {};
        }
        if (whole(raw)) {
            return given(raw);
        }
    }
    const TFieldText field = reader.Field(record, column);
    if (field.Kind == TFieldText::TKind::Null ||
        (field.Kind == TFieldText::TKind::Text && field.Text.empty())) {
        return {};
    }
    if (field.Kind != TFieldText::TKind::Text || !whole(field.Text)) {
        return NotANumber(name, field.Text, what);
    }
    return given(field.Text);
}

// Most are as annotate wrote them, empty or digits in bounds, read here
// without a call.
inline TNumber ReadNumber(const TTableReader& reader, const TRecord& record, size_t column,
                          std::string_view name, int64_t first, int64_t last, const char* what) {
    if (column < record.Fields.size()) {
        const std::string_view raw = record.Raw(column);
        int64_t value = 0;
        if (raw.empty()) {
            return {};
        }
        if (ReadDigits(raw, value) && value >= first && value <= last) {
            return {true, value, {}};
        }
    }
    return ReadNumberOfText(reader, record, column, name, first, last, what);
}

// The text of an added field, empty for NULL.
std::string TextOf(const TTableReader& reader, const TRecord& record, size_t column) {
    const TFieldText field = reader.Field(record, column);
    return field.Kind == TFieldText::TKind::Text ? field.Text : std::string();
}

std::string Names(const std::vector<std::string_view>& names) {
    std::string joined;
    for (const std::string_view name : names) {
        joined.append(joined.empty() ? "" : ", ").append(name);
    }
    return joined;
}

// Where annotate's fields are the last ones, in its order: the first of them.
std::optional<size_t> TrailingAdded(const TAddedLayout& layout) {
    const size_t count = layout.IsAdded.size();
    if (count <= AddedColumns.size()) {
        return std::nullopt;
    }
    const size_t first = count - AddedColumns.size();
    for (size_t added = 0; added < AddedColumns.size(); ++added) {
        if (layout.Columns[added] != first + added) {
            return std::nullopt;
        }
    }
    return first;
}

void FindCuts(TAddedLayout& layout, size_t levelColumn) {
    layout.TrailingFrom = TrailingAdded(layout);
    bool onlyAddedBefore = true;
    for (size_t column = 0; column < layout.IsAdded.size(); ++column) {
        const bool added = layout.IsAdded[column];
        if (added && !layout.Cuts.empty() && layout.Cuts.back().Added &&
            layout.Cuts.back().Last + 1 == column) {
            layout.Cuts.back().Last = column;
        } else if (added || column == levelColumn) {
            layout.Cuts.push_back({column, column, added, added && onlyAddedBefore});
        }
        onlyAddedBefore = onlyAddedBefore && added;
    }
}

// Throws when the header has not got annotate's columns, or has one twice.
TAddedLayout LayoutOfHeader(const TTableReader& reader) {
    TAddedLayout layout;
    const size_t count = reader.Header().size();
    layout.IsAdded.assign(count, false);
    std::vector<std::string_view> missing;
    for (size_t added = 0; added < AddedColumns.size(); ++added) {
        for (size_t column = 0; column < count; ++column) {
            if (!SameIgnoringCase(reader.HeaderName(column), AddedColumns[added])) {
                continue;
            }
            if (layout.Columns[added]) {
                throw EUnreadableTable(
                    1, Format(_("two columns are named {0}"), {AddedColumns[added]}));
            }
            layout.Columns[added] = column;
            layout.IsAdded[column] = true;
        }
        // Tables annotated before NeedLevelRead was added have the others.
        if (!layout.Columns[added] && added != AddedLevelRead) {
            missing.push_back(AddedColumns[added]);
        }
    }
    if (!missing.empty()) {
        throw EUnreadableTable(
            1, Format(_("the header lacks the columns annotate adds: {0} (a table annotate wrote "
                        "has {1})"),
                      {Names(missing), Names({AddedColumns.begin(), AddedColumns.end()})}));
    }
    if (layout.IsAdded[reader.NeedColumn()] || layout.IsAdded[reader.LevelColumn()]) {
        throw EUnreadableTable(
            1, _("the Need or NeedLevel column is one of the columns annotate adds"));
    }
    FindCuts(layout, reader.LevelColumn());
    return layout;
}

// Without a header, annotate's fields are the last of each record, as many
// as the first record shows.
TAddedLayout LayoutOfRecord(const TTableReader& reader, const TRecord& record) {
    TAddedLayout layout;
    const size_t count = record.Fields.size();
    if (count <= AddedColumns.size()) {
        throw EUnreadableTable(
            record.Line,
            Format(NGettext("has {0} field, too few for its own and the {1} annotate adds",
                            "has {0} fields, too few for its own and the {1} annotate adds", count),
                   {std::to_string(count), std::to_string(AddedColumns.size())}));
    }
    layout.NoOwnFields =
        std::max(reader.NeedColumn(), reader.LevelColumn()) >= count - AddedColumns.size();
    layout.IsAdded.assign(count, false);
    for (size_t added = 0; added < AddedColumns.size(); ++added) {
        layout.Columns[added] = count - AddedColumns.size() + added;
        layout.IsAdded[count - AddedColumns.size() + added] = true;
    }
    FindCuts(layout, reader.LevelColumn());
    return layout;
}

// The bytes of a record without annotate's fields, the NeedLevel field's
// text replaced by level where one is given, quoted as the field was: the
// record's own bytes between the cuts, and the new field's text, kept in
// field, with the line end last. Into pieces, which, as field, the caller
// keeps from one record to the next.
void WithoutAdded(TTableReader& reader, const TRecord& record, const TAddedLayout& layout,
                  const std::string* level, std::vector<std::string_view>& pieces,
                  std::string& field) {
    pieces.clear();
    size_t copied = 0;
    const auto copyTo = [&](size_t end) {
        if (end > copied) {
            pieces.push_back(record.Text.substr(copied, end - copied));
            copied = end;
        }
    };
    const TFieldList& fields = record.Fields;
    for (const TCut& cut : layout.Cuts) {
        const size_t i = cut.Column;
        const size_t last = cut.Last;
        if (cut.Leading) {
            copyTo(fields[i].Begin);
            copied = std::max(copied,
                              last + 1 < fields.size() ? fields[last + 1].Begin : fields[last].End);
        } else if (cut.Added) {
            // The fields go with the delimiter before them.
            copyTo(fields[i - 1].End);
            copied = std::max(copied, fields[last].End);
        } else if (level) {
            copyTo(fields[i].Begin);
            field.clear();
            if (reader.Quoting() && record.Raw(i).starts_with('"')) {
                field.append("\"").append(*level).append("\"");
            } else {
                reader.AppendField(field, *level);
            }
            pieces.push_back(field);
            copied = fields[i].End;
        }
    }
    copyTo(record.Body().size());
    pieces.push_back(record.LineEnd);
}

// The texts annotate writes of a set of kinds: as text, and as the bytes of
// their fields, which a record left as annotate wrote it has again.
struct TWrittenKinds {
    std::array<std::string, 3> Texts;
    std::array<std::string, 3> Fields;
};

constexpr std::array<size_t, 3> KindColumns{AddedKind, AddedLowMeaning, AddedHighMeaning};

// The NeedLevel of an edited record when annotated, and after the edit.
struct TEdit {
    int32_t Was = 0;
    int32_t After = 0;
};

class TApply : public TTableCommand {
public:
    TRecordOutput::TMode Mode(const TSettings& settings) const override {
        return ChangeMode(settings);
    }
    TFieldCountRule FieldCountRule() const override { return TFieldCountRule::Report; }
    // A record's own fields are judged only where it was edited: annotate
    // has told of the others already.
    bool ReportsBadFields() const override { return false; }

    void Header(TTableRun& run) override {
        if (run.Reader.Options().Header) {
            layout_ = LayoutOfHeader(run.Reader);
            WithoutAdded(run.Reader, run.Reader.HeaderRecord(), *layout_, nullptr, pieces_, field_);
            std::string text;
            for (const std::string_view piece : pieces_) {
                text += piece;
            }
            run.Output.WriteHeader(run.Reader.HeaderRecord(), text);
        }
    }

    void Record(TTableRun& run, const TClassifiedRecord& classified) override {
        const TRecord& record = classified.Record;
        if (!layout_ && classified.Class == TClass::Unreadable) {
            // Without a header, the first record that can be read decides how
            // many fields a record has, for annotate as here.
            StripEmptyAdded(run, record);
            return;
        }
        const bool firstWithoutHeader = !layout_;
        if (firstWithoutHeader) {
            layout_ = LayoutOfRecord(run.Reader, record);
        }
        // The loop has told of another number of fields, but for a record it
        // cannot read, which annotate gave empty fields as well.
        const bool misfit = record.Fields.size() != layout_->IsAdded.size();
        if (misfit || layout_->NoOwnFields) {
            if (!StripEmptyAdded(run, record) && !misfit) {
                if (firstWithoutHeader) {
                    throw EUnreadableTable(
                        record.Line, Format(_("the last {0} fields are not those annotate adds"),
                                            {std::to_string(AddedColumns.size())}));
                }
                run.Findings.Report(record, _("has no Need or NeedLevel field of its own"));
            }
            return;
        }
        if (classified.Class != TClass::Unreadable && AsAnnotated(run.Reader, classified)) {
            // Annotate's fields are the last: the record is what comes before them.
            run.Output.WriteBody(record, record.Text.substr(0, AddedFrom(record)));
            return;
        }
        std::optional<TChange> change;
        std::string level;
        if (classified.Class != TClass::Unreadable) {
            if (TEdit edit; Edit(run, classified, firstWithoutHeader, edit)) {
                change = ChangeOf({classified.Requirement.Need, edit.Was}, edit.After);
                level = core::IntToStr(edit.After);
                ++changed_;
            }
        }
        const bool rewritten = change && change->After != classified.Requirement.Level;
        WithoutAdded(run.Reader, record, *layout_, rewritten ? &level : nullptr, pieces_, field_);
        run.Output.Write(record, pieces_, change);
    }

    TCounts Counts(const TTableRun& run) const override {
        return {{N_("changed"), ChangesMade(run, changed_)}};
    }

private:
    std::optional<size_t> Column(size_t added) const { return layout_->Columns[added]; }

    // A record whose fields cannot be told apart, such as one of another
    // number of fields than the header: it is written as it was, and only
    // where it ends in the empty fields annotate adds to such a record are
    // they taken away again. Whether they were.
    bool StripEmptyAdded(TTableRun& run, const TRecord& record) {
        const size_t count = record.Fields.size();
        bool addedEmpty = count > AddedColumns.size();
        for (size_t i = count - std::min(count, AddedColumns.size()); addedEmpty && i < count;
             ++i) {
            const TFieldText field = run.Reader.Field(record, i);
            addedEmpty = field.Kind == TFieldText::TKind::Null ||
                         (field.Kind == TFieldText::TKind::Text && field.Text.empty());
        }
        if (!addedEmpty) {
            run.Output.Pass(record);
            return false;
        }
        const size_t start = record.Fields[count - AddedColumns.size()].Begin - 1;
        run.Output.Write(record,
                         std::string(record.Text.substr(0, start)) + std::string(record.LineEnd));
        return true;
    }

    // Whether the record's added fields are the bytes annotate writes for its
    // Need and NeedLevel as they are now, as in a record nobody edited: its
    // NeedLevel stays, as Edit would find with no finding. Most records are
    // so, told here by one comparison where Edit reads every field.
    bool AsAnnotated(TTableReader& reader, const TClassifiedRecord& classified) {
        if (!layout_->TrailingFrom ||
            (classified.Class != TClass::Kinds && classified.Class != TClass::OtherCode)) {
            return false;
        }
        const TRecord& record = classified.Record;
        const int32_t level = classified.Requirement.Level;
        const core::TNeedLevelHalves halves = core::UnpackNeedLevel(level);
        const uint32_t fitting = FittingKinds(*classified.Code, halves);
        const TAddedValues added{fitting == 0 ? nullptr : &AnnotatedMeaning(reader, fitting),
                                 halves, level, classified.LevelText};
        if (emptyMeaning_.empty()) {
            for (size_t i = 0; i < AddedLevelRead; ++i) {
                emptyMeaning_ += AddedTextField(reader, {});
            }
        }
        const size_t room = AddedRoom<TAsciiForm::Byte>(added, emptyMeaning_);
        if (expected_.size() < room) {
            expected_.resize(room); // grown only: each change of size would fill what it adds
        }
        const char* const end = PutAddedFields<TAsciiForm::Byte>(
            expected_.data(), reader.Delimiter(), added, emptyMeaning_);
        return record.Body().substr(AddedFrom(record)) ==
               std::string_view(expected_.data(), static_cast<size_t>(end - expected_.data()));
    }

    // Where annotate's fields begin in a record they end, at the delimiter before them.
    size_t AddedFrom(const TRecord& record) const {
        return record.Fields[*layout_->TrailingFrom].Begin - 1;
    }

    const TAddedMeaning& AnnotatedMeaning(TTableReader& reader, uint32_t fitting) {
        return annotatedMeanings_.Get(
            fitting, [&](uint32_t kinds) { return AddedMeaningOf(reader, kinds); });
    }

    // The NeedLevel the record held when annotated and the one it is to
    // hold now, where they differ; false, with a finding where the edit
    // cannot be taken. Not an optional pair: one returned is written in
    // parts and read whole, a stall on every record.
    // Without a header, what the first record's last fields hold decides
    // whether they are annotate's at all: a table never annotated is refused
    // before a record is written.
    bool Edit(TTableRun& run, const TClassifiedRecord& classified, bool firstWithoutHeader,
              TEdit& edit) {
        std::string problem;
        const bool edited = EditOrProblem(run.Reader, classified, problem, edit);
        if (!problem.empty() && firstWithoutHeader) {
            throw EUnreadableTable(classified.Record.Line,
                                   Format(_("the last {0} fields are not those annotate adds: {1}"),
                                          {std::to_string(AddedColumns.size()), problem}));
        }
        if (!problem.empty()) {
            run.Findings.Report(classified.Record, problem);
        }
        return edited;
    }

    bool EditOrProblem(TTableReader& reader, const TClassifiedRecord& classified,
                       std::string& problem, TEdit& edit) {
        const TRecord& record = classified.Record;
        const TNumber low = Half(reader, record, AddedLow);
        const TNumber high = Half(reader, record, AddedHigh);
        const TNumber read =
            Column(AddedLevelRead)
                ? ReadNumber(reader, record, *Column(AddedLevelRead), AddedColumns[AddedLevelRead],
                             INT32_MIN, INT32_MAX, N_("a NeedLevel, a 32-bit integer"))
                : TNumber{};
        for (const TNumber* number : {&low, &high, &read}) {
            if (!number->Problem.empty()) {
                problem = number->Problem;
                return false;
            }
        }
        if (low.Given != high.Given) {
            problem = _("NeedLow and NeedHigh are edited together or not at all");
            return false;
        }
        const bool readable =
            classified.Class == TClass::Kinds || classified.Class == TClass::OtherCode;
        if (!low.Given && !read.Given) {
            return false; // a record annotate could not read, or of no kind, untouched
        }
        if (!readable) {
            problem = classified.Class == TClass::Null ? _("Need or NeedLevel is NULL")
                                                       : classified.Finding;
            return false;
        }
        const int32_t now = classified.Requirement.Level;
        // Before NeedLevelRead, the table's NeedLevel was all there was to go by.
        const int32_t was = read.Given ? static_cast<int32_t>(read.Value) : now;
        const int32_t packed = low.Given ? core::PackNeedLevel(static_cast<int32_t>(low.Value),
                                                               static_cast<int32_t>(high.Value))
                                         : was;
        if (!KindTextsFit(reader, record, *classified.Code, {was, now, packed})) {
            problem = _("NeedKind or a meaning was edited, or Need was: apply changes NeedLevel "
                        "only by NeedLevel, NeedLow and NeedHigh; NeedLevel kept");
            return false;
        }
        const bool levelEdited = now != was;
        const bool halvesEdited = packed != was;
        int32_t after = was;
        if (levelEdited && halvesEdited && packed != now) {
            problem = Format(_("NeedLevel and its halves were both edited, and disagree (NeedLevel "
                               "{0}, NeedLow and NeedHigh {1}): NeedLevel kept"),
                             {core::IntToStr(now), core::IntToStr(packed)});
            return false;
        }
        if (levelEdited) {
            after = now;
        } else if (halvesEdited) {
            after = packed;
        }
        edit = {was, after};
        return after != was;
    }

    TNumber Half(const TTableReader& reader, const TRecord& record, size_t added) const {
        return ReadNumber(reader, record, *Column(added), AddedColumns[added], 0, 65535,
                          N_("a half of NeedLevel, a number from 0 to 65535"));
    }

    // Whether the kind and meanings are those annotate wrote for the record,
    // or those of a NeedLevel it was edited to.
    bool KindTextsFit(TTableReader& reader, const TRecord& record, const TCodeKinds& kinds,
                      std::initializer_list<int32_t> levels) {
        const auto written = [&](int32_t level) -> const TWrittenKinds& {
            return WrittenKinds(reader, FittingKinds(kinds, core::UnpackNeedLevel(level)));
        };
        // By their bytes first: a record left as annotate wrote it has them
        // again, and its texts need not be read.
        for (const int32_t level : levels) {
            const TWrittenKinds& texts = written(level);
            const auto sameBytes = [&](size_t i) {
                return record.Raw(*Column(KindColumns[i])) == texts.Fields[i];
            };
            if (sameBytes(0) && sameBytes(1) && sameBytes(2)) {
                return true;
            }
        }
        std::array<std::string, 3> found;
        for (size_t i = 0; i < KindColumns.size(); ++i) {
            found[i] = TextOf(reader, record, *Column(KindColumns[i]));
        }
        return std::any_of(levels.begin(), levels.end(),
                           [&](int32_t level) { return found == written(level).Texts; });
    }

    const TWrittenKinds& WrittenKinds(TTableReader& reader, uint32_t fitting) {
        return writtenKinds_.Get(fitting, [&](uint32_t kinds) {
            const TKindTexts texts = KindTexts(kinds);
            TWrittenKinds written{{texts.Kind, texts.Low, texts.High}, {}};
            for (size_t i = 0; i < written.Texts.size(); ++i) {
                reader.AppendField(written.Fields[i], written.Texts[i]);
            }
            return written;
        });
    }

    std::optional<TAddedLayout> layout_;
    size_t changed_ = 0;
    // The record being written: its pieces, and the text of a field rewritten.
    std::vector<std::string_view> pieces_;
    std::string field_;
    TByKindSet<TWrittenKinds> writtenKinds_;
    // What annotate writes, in the reader's form: the meanings of each set of
    // kinds, the fields of a record no kind fits, and the added fields of the
    // record being read.
    TByKindSet<TAddedMeaning> annotatedMeanings_;
    std::string emptyMeaning_;
    std::string expected_;
};

int Run(const TInvocation& invocation) {
    TApply apply;
    return RunTableCommand(invocation, apply);
}

} // namespace

extern const TCommand ApplyCommand{
    .Name = "apply",
    .Operands = "[OPTIONS] [FILE]",
    .Summary = N_("an annotated table back as it was before annotate, the added fields taken\n"
                  "away, the NeedLevel of each edited record set: packed from its edited\n"
                  "NeedLow and NeedHigh, or as it was typed into NeedLevel"),
    .Validate = ValidateChangeOptions,
    .Run = Run,
};

} // namespace cli
