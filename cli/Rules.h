#pragma once

#include "core/NeedLevel.h"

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
// matches anything; what is not assigned keeps its value. Its grammar, which
// the manual page repeats:
//
//   rule        = conditions "=>" assignments
//   conditions  = { condition }
//   assignments = assignment { assignment }
//   condition   = name "=" number [ ".." number ]
//   assignment  = name "=" number
//   name        = "need" | "low" | "high"
//   number      = [ "+" | "-" ] ( digit { digit }
//                               | ( "$" | "x" | "0x" ) hexdigit { hexdigit } )
//
// Blanks (spaces and tabs) separate conditions and assignments and may stand
// around "=>", "=" and "..", never inside a name or a number: "need = 10 .. 12"
// is "need=10..12". "=>" is always the arrow, so "high=40=>high=45" is
// "high=40 => high=45". Names and hexadecimal are read in any case. A field
// has at most one condition and one assignment; only low and high can be set.
// need takes 32-bit values and low and high 0 to 65535; hexadecimal is a
// 32-bit pattern up to FFFFFFFF, as the calculator reads it.
struct TRule {
    std::string Text; // as given, for the summary and messages
    std::optional<TRange> Need, Low, High;
    std::optional<uint16_t> SetLow, SetHigh;
};

// The rule, or why the text is not one: a short reason that names the part at
// fault, for a message that also shows the whole rule.
std::variant<TRule, std::string> ParseRule(std::string_view text);

bool Matches(const TRule& rule, int32_t need, core::TNeedLevelHalves halves);

// The halves after the rule's assignments.
core::TNeedLevelHalves Apply(const TRule& rule, core::TNeedLevelHalves halves);

// The first rule that matches, or nullptr: rules are tried in their order.
const TRule* FirstMatch(std::span<const TRule> rules, int32_t need, core::TNeedLevelHalves halves);

} // namespace cli
