#include "cli/Kinds.h"

#include "cli/Messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace cli {

namespace {

// The kinds of each Need code, in the table's order, gathered once.
using TKindsOfCode = std::vector<std::pair<int32_t, std::vector<const core::TRequirementKind*>>>;

const TKindsOfCode& AllKindsOfCode() {
    static const TKindsOfCode codes = [] {
        TKindsOfCode gathered;
        for (const core::TRequirementKind& kind : core::RequirementKinds) {
            const int32_t code = core::StrToInt(kind.NeedCode);
            auto found = std::find_if(gathered.begin(), gathered.end(),
                                      [&](const auto& entry) { return entry.first == code; });
            if (found == gathered.end()) {
                found = gathered.insert(gathered.end(), {code, {}});
            }
            found->second.push_back(&kind);
        }
        return gathered;
    }();
    return codes;
}

// Each kind's preset high half as a number, by the kind's index: every
// record of code 45 is matched against them.
const std::array<std::optional<int32_t>, core::RequirementKinds.size()>& HighPresets() {
    static const auto presets = [] {
        std::array<std::optional<int32_t>, core::RequirementKinds.size()> numbers{};
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (const auto& preset = core::RequirementKinds[i].HighPreset) {
                numbers[i] = core::StrToInt(*preset);
            }
        }
        return numbers;
    }();
    return presets;
}

} // namespace

std::span<const core::TRequirementKind* const> KindsOfCode(int32_t need) {
    // Every record of a table asks, most of them for one of a few small codes.
    constexpr int32_t Small = 128;
    static const auto bySmallCode = [] {
        std::array<std::span<const core::TRequirementKind* const>, Small> spans{};
        for (const auto& [code, kinds] : AllKindsOfCode()) {
            if (code >= 0 && code < Small) {
                spans[static_cast<size_t>(code)] = kinds;
            }
        }
        return spans;
    }();
    if (need >= 0 && need < Small) {
        return bySmallCode[static_cast<size_t>(need)];
    }
    for (const auto& [code, kinds] : AllKindsOfCode()) {
        if (code == need) {
            return kinds;
        }
    }
    return {};
}

bool KindFits(const core::TRequirementKind& kind, core::TNeedLevelHalves halves) {
    const std::optional<int32_t>& preset =
        HighPresets()[static_cast<size_t>(&kind - core::RequirementKinds.data())];
    return !preset || *preset == halves.high;
}

uint32_t FittingKinds(int32_t need, core::TNeedLevelHalves halves) {
    return FittingKinds(KindsOfCode(need), halves);
}

uint32_t FittingKinds(std::span<const core::TRequirementKind* const> kinds,
                      core::TNeedLevelHalves halves) {
    // KindFits for each, with the presets looked up once: this runs for every record.
    const auto& presets = HighPresets();
    uint32_t fitting = 0;
    for (const core::TRequirementKind* kind : kinds) {
        const auto index = static_cast<size_t>(kind - core::RequirementKinds.data());
        if (!presets[index] || *presets[index] == halves.high) {
            fitting |= 1u << index;
        }
    }
    return fitting;
}

TKindTexts KindTexts(uint32_t fitting) {
    TKindTexts texts;
    for (size_t i = 0; i < core::RequirementKinds.size(); ++i) {
        if (fitting & (1u << i)) {
            const core::TRequirementKind& kind = core::RequirementKinds[i];
            const std::string_view separator = texts.Kind.empty() ? "" : " / ";
            texts.Kind.append(separator).append(kind.ListText);
            texts.Low.append(separator).append(kind.LowCaption);
            texts.High.append(separator).append(kind.HighCaption);
        }
    }
    return texts;
}

void AppendHalf(std::string& out, std::string_view caption, uint16_t value) {
    out.append(caption).append("=").append(core::IntToStr(value));
}

std::vector<TKindReading> ReadKinds(int32_t need, core::TNeedLevelHalves halves) {
    std::vector<TKindReading> readings;
    for (const core::TRequirementKind* kind : KindsOfCode(need)) {
        if (!KindFits(*kind, halves)) {
            continue;
        }
        TKindReading& reading = readings.emplace_back();
        reading.ListText = kind->ListText;
        AppendHalf(reading.Low, kind->LowCaption, halves.low);
        AppendHalf(reading.High, kind->HighCaption, halves.high);
    }
    return readings;
}

bool LowHalfIsClass(const core::TRequirementKind& kind) {
    return kind.LowCaption == core::ClassCaption;
}

bool HighHalfIsClass(const core::TRequirementKind& kind) {
    return kind.HighPreset.has_value();
}

std::vector<int32_t> ClassNumbers() {
    std::vector<int32_t> numbers;
    for (const core::TRequirementKind& kind : core::RequirementKinds) {
        if (kind.HighPreset) {
            numbers.push_back(core::StrToInt(*kind.HighPreset));
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

const char* NoKindPattern() {
    return _("no requirement kind has Need {0} with NeedLevel {1}");
}

std::string NoKindFinding(std::string_view need, std::string_view level, const char* pattern) {
    return Format(pattern, {need, level});
}

} // namespace cli
