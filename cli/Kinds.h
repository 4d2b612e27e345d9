#pragma once

#include "core/Calculator.h"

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

// The kinds of a Need code, none when it is no kind's.
std::span<const core::TRequirementKind* const> KindsOfCode(int32_t need);

// Whether a kind of the record's code, one of core::RequirementKinds,
// describes it: a kind that presets the high half describes only records
// with that high half.
bool KindFits(const core::TRequirementKind& kind, core::TNeedLevelHalves halves);

// The kinds that fit a record, one bit each by their index in the table.
uint32_t FittingKinds(int32_t need, core::TNeedLevelHalves halves);
// The same for a record whose code's kinds are known already.
uint32_t FittingKinds(std::span<const core::TRequirementKind* const> kinds,
                      core::TNeedLevelHalves halves);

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

// The halves that hold a character class: the low half of a kind captioned
// with the class, the high half of a kind that presets it.
bool LowHalfIsClass(const core::TRequirementKind& kind);
bool HighHalfIsClass(const core::TRequirementKind& kind);
// The class numbers, from the presets of the kinds that carry one.
std::vector<int32_t> ClassNumbers();

} // namespace cli
