#pragma once

#include "core/NeedLevel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

// The values from First to Last, both included.
struct TRange {
    int64_t First;
    int64_t Last;
};

// One --rule of set: "need=10 low=0 high=40 => high=45". A condition left out
// matches anything; what is not assigned keeps its value. A condition on line
// names records by the line they begin on, as messages name them, so that an
// edit of one record by hand is a rule too: "line=57 => high=45". Its
// grammar, which the manual page repeats:
//
//   rule        = conditions "=>" assignments
//   conditions  = { condition }
//   assignments = assignment { assignment }
//   condition   = name "=" number [ ".." number ]
//   assignment  = name "=" number
//   name        = "need" | "low" | "high" | "line"
//   number      = [ "+" | "-" ] ( digit { digit }
//                               | ( "$" | "x" | "0x" ) hexdigit { hexdigit } )
//
// Blanks (spaces and tabs) separate conditions and assignments and may stand
// around "=>", "=" and "..", never inside a name or a number: "need = 10 .. 12"
// is "need=10..12". "=>" is always the arrow, so "high=40=>high=45" is
// "high=40 => high=45". Names and hexadecimal are read in any case. A field
// has at most one condition and one assignment; only low and high can be set.
// need takes 32-bit values, low and high 0 to 65535 and line 1 to 2147483647;
// hexadecimal is a 32-bit pattern up to FFFFFFFF, as the calculator reads it.
struct TRule {
    std::string Text; // as given, for the summary and messages
    std::optional<TRange> Need, Low, High, Line;
    std::optional<uint16_t> SetLow, SetHigh;
};

// What a rule's conditions look at: the record's first line, its Need and
// the halves of its NeedLevel.
struct TRuleSubject {
    size_t Line;
    int32_t Need;
    core::TNeedLevelHalves Halves;
};

// The rule, or why the text is not one: a short reason that names the part at
// fault, for a message that also shows the whole rule.
std::variant<TRule, std::string> ParseRule(std::string_view text);

// The number an assignment to a half ("low" or "high") would take from
// text, or the reason the rule would give for refusing "NAME=TEXT": for a
// half typed alone, which must not become more of a rule than one number.
std::variant<uint16_t, std::string> ParseHalf(std::string_view name, std::string_view text);

bool Matches(const TRule& rule, const TRuleSubject& subject);

// The halves after the rule's assignments.
core::TNeedLevelHalves Apply(const TRule& rule, core::TNeedLevelHalves halves);

// The first rule that matches, or nullptr: rules are tried in their order.
const TRule* FirstMatch(std::span<const TRule> rules, const TRuleSubject& subject);

} // namespace cli
