#include "cli/Rules.h"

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
};

using TError = std::string;

std::string Quoted(std::string_view text) {
    return "'" + core::VisibleText(text) + "'";
}

// "need=, low= and high=", or "low= or high=" for what can be set.
std::string NameList(bool assignableOnly) {
    std::vector<std::string> names;
    for (const TField& field : Fields) {
        if (!assignableOnly || field.Assignment) {
            names.push_back(std::string(field.Name) + "=");
        }
    }
    const std::string_view lastJoin = assignableOnly ? " or " : " and ";
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        list += i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ";
        list += names[i];
    }
    return list;
}

const TField* FieldNamed(std::string_view name) {
    const auto found = std::find_if(std::begin(Fields), std::end(Fields), [&](const TField& f) {
        return SameIgnoringCase(f.Name, name);
    });
    return found == std::end(Fields) ? nullptr : found;
}

std::vector<std::string_view> Terms(std::string_view text) {
    std::vector<std::string_view> terms;
    constexpr std::string_view blanks = " \t";
    for (size_t at = text.find_first_not_of(blanks); at != std::string_view::npos;) {
        const size_t end = std::min(text.find_first_of(blanks, at), text.size());
        terms.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(blanks, end);
    }
    return terms;
}

bool IsDecimal(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as the calculator's boxes read it (decimal, or hexadecimal after
// "$" or "0x"), within the field's values.
std::variant<int64_t, TError> ParseNumber(const TField& field, std::string_view term,
                                          std::string_view text) {
    const std::optional<int32_t> value = core::TryStrToInt(text);
    if (value && *value >= field.Min && *value <= field.Max) {
        return int64_t{*value};
    }
    if (value || IsDecimal(text)) {
        return Quoted(term) + " is outside " + std::to_string(field.Min) + ".." +
               std::to_string(field.Max);
    }
    return Quoted(text) + " in " + Quoted(term) + " is not a number";
}

struct TTerm {
    const TField* Field = nullptr;
    std::string_view Value;
};

std::variant<TTerm, TError> SplitTerm(std::string_view term, bool assigning) {
    const size_t equals = term.find('=');
    const TField* field =
        equals == std::string_view::npos ? nullptr : FieldNamed(term.substr(0, equals));
    if (!field) {
        return assigning ? Quoted(term) + " is no assignment: set " + NameList(true)
                         : Quoted(term) + " is no condition: the conditions are " + NameList(false);
    }
    if (assigning && !field->Assignment) {
        return Quoted(term) + ": only " + NameList(true) + " can be set";
    }
    const std::string_view value = term.substr(equals + 1);
    if (value.empty()) {
        return Quoted(term) + " has no value";
    }
    return TTerm{field, value};
}

std::optional<TError> AddCondition(TRule& rule, std::string_view term) {
    const auto split = SplitTerm(term, false);
    if (const TError* error = std::get_if<TError>(&split)) {
        return *error;
    }
    const auto [field, value] = std::get<TTerm>(split);
    if (rule.*field->Condition) {
        return "two conditions on " + std::string(field->Name);
    }
    const size_t mark = value.find(RangeMark);
    const std::string_view firstText = value.substr(0, mark);
    const std::string_view lastText =
        mark == std::string_view::npos ? value : value.substr(mark + RangeMark.size());
    const auto first = ParseNumber(*field, term, firstText);
    if (const TError* error = std::get_if<TError>(&first)) {
        return *error;
    }
    const auto last = ParseNumber(*field, term, lastText);
    if (const TError* error = std::get_if<TError>(&last)) {
        return *error;
    }
    if (std::get<int64_t>(first) > std::get<int64_t>(last)) {
        return "the range " + Quoted(value) + " is empty: it ends below its start";
    }
    rule.*field->Condition = TRange{std::get<int64_t>(first), std::get<int64_t>(last)};
    return std::nullopt;
}

std::optional<TError> AddAssignment(TRule& rule, std::string_view term) {
    const auto split = SplitTerm(term, true);
    if (const TError* error = std::get_if<TError>(&split)) {
        return *error;
    }
    const auto [field, value] = std::get<TTerm>(split);
    if (rule.*field->Assignment) {
        return std::string(field->Name) + " is set twice";
    }
    if (value.find(RangeMark) != std::string_view::npos) {
        return Quoted(term) + " sets a range: give one number";
    }
    const auto number = ParseNumber(*field, term, value);
    if (const TError* error = std::get_if<TError>(&number)) {
        return *error;
    }
    rule.*field->Assignment = static_cast<uint16_t>(std::get<int64_t>(number));
    return std::nullopt;
}

bool InRange(const std::optional<TRange>& range, int64_t value) {
    return !range || (value >= range->First && value <= range->Last);
}

} // namespace

std::variant<TRule, std::string> ParseRule(std::string_view text) {
    const size_t arrow = text.find(Arrow);
    if (arrow == std::string_view::npos) {
        return Terms(text).empty() ? "the rule is empty"
                                   : "no '=>' between the conditions and what they set";
    }
    const std::string_view conditions = text.substr(0, arrow);
    const std::string_view assignments = text.substr(arrow + Arrow.size());
    if (assignments.find(Arrow) != std::string_view::npos) {
        return "more than one '=>'";
    }
    TRule rule{std::string(text), {}, {}, {}, {}, {}};
    for (std::string_view term : Terms(conditions)) {
        if (auto error = AddCondition(rule, term)) {
            return *error;
        }
    }
    const std::vector<std::string_view> sets = Terms(assignments);
    if (sets.empty()) {
        return "nothing to set after '=>': give " + NameList(true);
    }
    for (std::string_view term : sets) {
        if (auto error = AddAssignment(rule, term)) {
            return *error;
        }
    }
    return rule;
}

bool Matches(const TRule& rule, int32_t need, core::TNeedLevelHalves halves) {
    return InRange(rule.Need, need) && InRange(rule.Low, halves.low) &&
           InRange(rule.High, halves.high);
}

core::TNeedLevelHalves Apply(const TRule& rule, core::TNeedLevelHalves halves) {
    return {rule.SetLow.value_or(halves.low), rule.SetHigh.value_or(halves.high)};
}

const TRule* FirstMatch(std::span<const TRule> rules, int32_t need, core::TNeedLevelHalves halves) {
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [&](const TRule& rule) { return Matches(rule, need, halves); });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace cli
