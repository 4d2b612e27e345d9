#include "cli/Rules.h"

#include "cli/Messages.h"
#include "cli/Text.h"
#include "core/Conversions.h"
#include "core/VisibleText.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace cli {

namespace {

constexpr std::string_view Arrow = "=>";
constexpr std::string_view RangeMark = "..";

// What a rule can name: its values and where a condition or an assignment goes.
struct TField {
    std::string_view Name;
    int64_t Min;
    int64_t Max;
    std::optional<TRange> TRule::*Condition;
    std::optional<uint16_t> TRule::*Assignment; // nullptr: not assignable
};

constexpr TField Fields[] = {
    {"need", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &TRule::Need,
     nullptr},
    {"low", 0, std::numeric_limits<uint16_t>::max(), &TRule::Low, &TRule::SetLow},
    {"high", 0, std::numeric_limits<uint16_t>::max(), &TRule::High, &TRule::SetHigh},
    // Lines count from 1, as messages number them.
    {"line", 1, std::numeric_limits<int32_t>::max(), &TRule::Line, nullptr},
};

using TError = std::string;

std::string Quoted(std::string_view text) {
    return "'" + core::VisibleText(text) + "'";
}

// "need=, low=, high= and line=", or "low= or high=" for what can be set.
std::string NameList(bool assignableOnly) {
    std::vector<std::string> names;
    for (const TField& field : Fields) {
        if (!assignableOnly || field.Assignment) {
            names.push_back(std::string(field.Name) + "=");
        }
    }
    return ListOf(names, assignableOnly ? TJoin::Or : TJoin::And);
}

const TField* FieldNamed(std::string_view name) {
    const auto found = std::find_if(std::begin(Fields), std::end(Fields), [&](const TField& f) {
        return SameIgnoringCase(f.Name, name);
    });
    return found == std::end(Fields) ? nullptr : found;
}

constexpr std::string_view Blanks = " \t";
constexpr std::string_view NameEnds = " \t=";

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(Blanks) == std::string_view::npos;
}

size_t SkipBlanks(std::string_view text, size_t at) {
    return std::min(text.find_first_not_of(Blanks, at), text.size());
}

// Where the run of characters from at ends: at one of ends, or at the end.
size_t RunEnd(std::string_view text, size_t at, std::string_view ends) {
    return std::min(text.find_first_of(ends, at), text.size());
}

bool IsDecimal(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A condition or an assignment as written, name "=" number [".." number],
// before its name and numbers are judged. A part that is missing is empty.
struct TTerm {
    std::string_view Text; // from the name to the end of the last part found
    std::string_view Name;
    bool HasEquals = false;
    std::string_view Value; // the number or the range, blanks inside kept
    std::string_view First, Last;
    bool IsRange = false;
};

// Reads number [ ".." number ] from at, just past the "=", and moves at past
// what it found. A last number runs to the next blank, so that "1..2..3"
// ends in a number "2..3" that is then refused as one.
void ReadValue(std::string_view side, size_t& at, TTerm& term) {
    const size_t first = SkipBlanks(side, at);
    const size_t firstEnd = std::min(RunEnd(side, first, Blanks), side.find(RangeMark, first));
    term.First = side.substr(first, firstEnd - first);
    at = term.First.empty() ? at : firstEnd;
    const size_t mark = SkipBlanks(side, firstEnd);
    if (side.substr(mark).starts_with(RangeMark)) {
        term.IsRange = true;
        at = mark + RangeMark.size();
        const size_t last = SkipBlanks(side, at);
        term.Last = side.substr(last, RunEnd(side, last, Blanks) - last);
        at = term.Last.empty() ? at : last + term.Last.size();
    } else {
        term.Last = term.First;
    }
    term.Value = at > first ? side.substr(first, at - first) : std::string_view();
}

// Reads name "=" value from at, a character that is no blank, and moves at
// past what it found: at least one character.
TTerm ReadTerm(std::string_view side, size_t& at) {
    TTerm term;
    const size_t start = at;
    at = RunEnd(side, at, NameEnds);
    term.Name = side.substr(start, at - start);
    const size_t equals = SkipBlanks(side, at);
    if (equals < side.size() && side[equals] == '=') {
        term.HasEquals = true;
        at = equals + 1;
        ReadValue(side, at, term);
    }
    term.Text = side.substr(start, at - start);
    return term;
}

// name "=" and a value: the field the term names, or why the term is none of
// its side of the arrow.
std::variant<const TField*, TError> NamedField(const TTerm& term, bool assigning) {
    const TField* field = FieldNamed(term.Name);
    const bool allowed = field && (!assigning || field->Assignment);
    if (!field || (!allowed && !term.HasEquals)) {
        return assigning
                   ? Format(_("{0} is no assignment: set {1}"), {Quoted(term.Text), NameList(true)})
                   : Format(_("{0} is no condition: the conditions are {1}"),
                            {Quoted(term.Text), NameList(false)});
    }
    if (!allowed) {
        return Format(_("{0}: only {1} can be set"), {Quoted(term.Text), NameList(true)});
    }
    if (!term.HasEquals) {
        return Format(_("no '=' after {0}"), {Quoted(term.Name)});
    }
    if (term.Value.empty()) {
        return Format(_("{0} has no value"), {Quoted(term.Text)});
    }
    return field;
}

// number: as the calculator's boxes read it, within the field's values.
std::variant<int64_t, TError> ParseNumber(const TField& field, const TTerm& term,
                                          std::string_view text) {
    const std::optional<int32_t> value = core::TryStrToInt(text);
    if (value && *value >= field.Min && *value <= field.Max) {
        return int64_t{*value};
    }
    if (value || IsDecimal(text)) {
        return Format(_("{0} is outside {1}..{2}"),
                      {Quoted(term.Text), std::to_string(field.Min), std::to_string(field.Max)});
    }
    return Format(_("{0} in {1} is not a number"), {Quoted(text), Quoted(term.Text)});
}

// condition = name "=" number [ ".." number ]
std::optional<TError> ParseCondition(const TTerm& term, TRule& rule) {
    const auto named = NamedField(term, false);
    if (const TError* error = std::get_if<TError>(&named)) {
        return *error;
    }
    const TField& field = *std::get<const TField*>(named);
    if (rule.*field.Condition) {
        return Format(_("two conditions on {0}"), {field.Name});
    }
    const auto first = ParseNumber(field, term, term.First);
    if (const TError* error = std::get_if<TError>(&first)) {
        return *error;
    }
    const auto last = ParseNumber(field, term, term.Last);
    if (const TError* error = std::get_if<TError>(&last)) {
        return *error;
    }
    if (std::get<int64_t>(first) > std::get<int64_t>(last)) {
        return Format(_("the range {0} is empty: it ends below its start"), {Quoted(term.Value)});
    }
    rule.*field.Condition = TRange{std::get<int64_t>(first), std::get<int64_t>(last)};
    return std::nullopt;
}

// assignment = name "=" number
std::optional<TError> ParseAssignment(const TTerm& term, TRule& rule) {
    const auto named = NamedField(term, true);
    if (const TError* error = std::get_if<TError>(&named)) {
        return *error;
    }
    const TField& field = *std::get<const TField*>(named);
    if (rule.*field.Assignment) {
        return Format(_("{0} is set twice"), {field.Name});
    }
    if (term.IsRange) {
        return Format(_("{0} sets a range: give one number"), {Quoted(term.Text)});
    }
    const auto number = ParseNumber(field, term, term.First);
    if (const TError* error = std::get_if<TError>(&number)) {
        return *error;
    }
    rule.*field.Assignment = static_cast<uint16_t>(std::get<int64_t>(number));
    return std::nullopt;
}

// conditions = { condition }
std::optional<TError> ParseConditions(std::string_view side, TRule& rule) {
    for (size_t at = SkipBlanks(side, 0); at < side.size(); at = SkipBlanks(side, at)) {
        if (auto error = ParseCondition(ReadTerm(side, at), rule)) {
            return error;
        }
    }
    return std::nullopt;
}

// assignments = assignment { assignment }
std::optional<TError> ParseAssignments(std::string_view side, TRule& rule) {
    if (IsBlank(side)) {
        return Format(_("nothing to set after '=>': give {0}"), {NameList(true)});
    }
    for (size_t at = SkipBlanks(side, 0); at < side.size(); at = SkipBlanks(side, at)) {
        if (auto error = ParseAssignment(ReadTerm(side, at), rule)) {
            return error;
        }
    }
    return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
    const size_t start = SkipBlanks(text, 0);
    const size_t end = text.find_last_not_of(Blanks);
    return end == std::string_view::npos ? std::string_view() : text.substr(start, end + 1 - start);
}

bool InRange(const std::optional<TRange>& range, int64_t value) {
    return !range || (value >= range->First && value <= range->Last);
}

} // namespace

// rule = conditions "=>" assignments. The arrow is found first: it is the one
// mark no other part can hold, and a rule without one is better told so than
// judged term by term.
std::variant<TRule, std::string> ParseRule(std::string_view text) {
    const size_t arrow = text.find(Arrow);
    if (arrow == std::string_view::npos) {
        return IsBlank(text) ? _("the rule is empty")
                             : _("no '=>' between the conditions and what they set");
    }
    const std::string_view conditions = text.substr(0, arrow);
    const std::string_view assignments = text.substr(arrow + Arrow.size());
    if (assignments.find(Arrow) != std::string_view::npos) {
        return _("more than one '=>'");
    }
    TRule rule{std::string(text), {}, {}, {}, {}, {}, {}};
    if (auto error = ParseConditions(conditions, rule)) {
        return *error;
    }
    if (auto error = ParseAssignments(assignments, rule)) {
        return *error;
    }
    return rule;
}

// The term "NAME=TEXT" judged as an assignment, its blanks around TEXT
// dropped, and all of TEXT its number: what follows a blank is not read as
// a term of its own.
std::variant<uint16_t, std::string> ParseHalf(std::string_view name, std::string_view text) {
    const std::string_view value = Trimmed(text);
    const std::string written = std::string(name) + "=" + std::string(value);
    TTerm term;
    term.Text = written;
    term.Name = name;
    term.HasEquals = true;
    term.Value = term.First = term.Last = value;
    term.IsRange = value.find(RangeMark) != std::string_view::npos;
    TRule rule;
    if (auto error = ParseAssignment(term, rule)) {
        return *error;
    }
    return *(rule.*FieldNamed(name)->Assignment);
}

bool Matches(const TRule& rule, const TRuleSubject& subject) {
    return InRange(rule.Line, static_cast<int64_t>(subject.Line)) &&
           InRange(rule.Need, subject.Need) && InRange(rule.Low, subject.Halves.low) &&
           InRange(rule.High, subject.Halves.high);
}

core::TNeedLevelHalves Apply(const TRule& rule, core::TNeedLevelHalves halves) {
    return {rule.SetLow.value_or(halves.low), rule.SetHigh.value_or(halves.high)};
}

const TRule* FirstMatch(std::span<const TRule> rules, const TRuleSubject& subject) {
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [&](const TRule& rule) { return Matches(rule, subject); });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace cli
