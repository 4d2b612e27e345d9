#pragma once

#include "core/Calculator.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What a record means under one requirement kind: the kind's list text and
// each half with its caption, "佩戴需要等级=40".
struct TKindReading {
    std::string ListText;
    std::string Low;
    std::string High;
};

// The finding for a Need code and NeedLevel that no kind stands for, each
// given as the user wrote it or as its number. A command that reports it
// for many records looks its pattern up in the catalogue once.
const char* NoKindPattern();
std::string NoKindFinding(std::string_view need, std::string_view level,
                          const char* pattern = NoKindPattern());

// Every kind a Need code and NeedLevel can stand for. Code 81 names two;
// code 45 names the one whose class preset is the high half; a code of no
// kind, or 45 with another high half, names none.
std::vector<TKindReading> ReadKinds(int32_t need, core::TNeedLevelHalves halves);

// Whether a kind of the record's code, one of core::RequirementKinds,
// describes it: a kind that presets the high half describes only records
// with that high half.
bool KindFits(const core::TRequirementKind& kind, core::TNeedLevelHalves halves);

// The halves that hold a character class: the low half of a kind captioned
// with the class, the high half of a kind that presets it.
constexpr bool LowHalfIsClass(const core::TRequirementKind& kind) {
    return kind.LowCaption == core::ClassCaption;
}
constexpr bool HighHalfIsClass(const core::TRequirementKind& kind) {
    return kind.HighPreset.has_value();
}

// A Need code or preset of the table, a few digits, as a number.
constexpr int32_t KindNumber(std::string_view digits) {
    int32_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The codes there is a kind of are small: a table of them all is smaller
// than a search.
inline constexpr int32_t CodeCount = 128;

// The kinds in the order of their codes, each code's side by side in the
// table's order, so that a code's kinds are one span of them.
inline constexpr auto KindsByCode = [] {
    std::array<const core::TRequirementKind*, core::RequirementKinds.size()> kinds{};
    size_t placed = 0;
    for (int32_t code = 0; code < CodeCount; ++code) {
        for (const core::TRequirementKind& kind : core::RequirementKinds) {
            if (KindNumber(kind.NeedCode) == code) {
                kinds[placed++] = &kind;
            }
        }
    }
    if (placed != kinds.size()) {
        throw "a Need code of a kind is beyond the table of codes"; // fails to compile
    }
    return kinds;
}();

// Each kind's preset high half as a number, by the kind's index; -1 for none.
inline constexpr auto KindHighPresets = [] {
    std::array<int32_t, core::RequirementKinds.size()> presets{};
    for (size_t kind = 0; kind < presets.size(); ++kind) {
        const auto& preset = core::RequirementKinds[kind].HighPreset;
        presets[kind] = preset ? KindNumber(*preset) : -1;
    }
    return presets;
}();

// What a Need code says of the kinds, gathered once for every code: a
// record's code is looked up once, and what each command asks of the kinds
// is a bit or two of it.
struct TCodeKinds {
    std::span<const core::TRequirementKind* const> Kinds{}; // in the table's order
    // The kinds that fit whatever the halves, one bit each by their index in
    // the table, and those that fit only with their preset high half.
    uint32_t Fitting = 0;
    uint32_t Preset = 0;
    bool LowIsClass = false;  // a kind of the code has a class in its low half
    bool HighIsClass = false; // in its high half
};

inline constexpr auto CodeTable = [] {
    std::array<TCodeKinds, CodeCount> codes{};
    std::array<size_t, CodeCount> first{}; // where each code's kinds begin in KindsByCode
    for (size_t at = KindsByCode.size(); at-- > 0;) {
        first[static_cast<size_t>(KindNumber(KindsByCode[at]->NeedCode))] = at;
    }
    for (size_t at = 0; at < KindsByCode.size(); ++at) {
        const core::TRequirementKind& kind = *KindsByCode[at];
        const auto index = static_cast<size_t>(&kind - core::RequirementKinds.data());
        const auto number = static_cast<size_t>(KindNumber(kind.NeedCode));
        TCodeKinds& code = codes[number];
        code.Kinds = {KindsByCode.data() + first[number], at + 1 - first[number]};
        (KindHighPresets[index] < 0 ? code.Fitting : code.Preset) |= 1u << index;
        code.LowIsClass = code.LowIsClass || LowHalfIsClass(kind);
        code.HighIsClass = code.HighIsClass || HighHalfIsClass(kind);
    }
    return codes;
}();

inline constexpr TCodeKinds NoKinds{};

// The kinds of a Need code, none when it is no kind's.
inline const TCodeKinds& CodeKinds(int32_t need) {
    return need >= 0 && need < CodeCount ? CodeTable[static_cast<size_t>(need)] : NoKinds;
}

// The kinds that fit a record, one bit each by their index in the table.
inline uint32_t FittingKinds(const TCodeKinds& code, core::TNeedLevelHalves halves) {
    uint32_t fitting = code.Fitting;
    for (uint32_t presets = code.Preset; presets != 0; presets &= presets - 1) {
        const auto index = static_cast<size_t>(std::countr_zero(presets));
        if (KindHighPresets[index] == halves.high) {
            fitting |= 1u << index;
        }
    }
    return fitting;
}
inline uint32_t FittingKinds(int32_t need, core::TNeedLevelHalves halves) {
    return FittingKinds(CodeKinds(need), halves);
}

// The texts annotate writes of the kinds that fit a record: their list texts
// and the captions of each half, two kinds' texts joined by " / ", so that no
// such text ever holds a delimiter, a tab or a line break. Empty for none.
struct TKindTexts {
    std::string Kind;
    std::string Low;
    std::string High;
};
TKindTexts KindTexts(uint32_t fitting);

// What a command makes once for each set of kinds that fits some record
// (FittingKinds), found again by the set in an array: far fewer sets ever
// fit than a slot can count.
template <typename T> class TByKindSet {
public:
    template <typename TMake> const T& Get(uint32_t fitting, TMake make) {
        uint16_t& slot = slots_[fitting];
        if (slot == 0) {
            values_.push_back(make(fitting));
            slot = static_cast<uint16_t>(values_.size());
        }
        return values_[slot - 1u];
    }

private:
    static_assert(core::RequirementKinds.size() <= 16, "a slot for every set of kinds");
    std::vector<uint16_t> slots_ =
        std::vector<uint16_t>(size_t{1} << core::RequirementKinds.size()); // 0: not made yet
    std::vector<T> values_;
};

// Appends "caption=value", a half as explain writes it.
void AppendHalf(std::string& out, std::string_view caption, uint16_t value);

// The class numbers, from the presets of the kinds that carry one.
std::vector<int32_t> ClassNumbers();

} // namespace cli
