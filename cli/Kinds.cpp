/*
 * Decides which requirement kinds describe a record's Need code and NeedLevel halves, and words
 * the result for output. ReadKinds starts from the kinds of a code and keeps those that KindFits
 * accepts, while KindTexts starts from a bit set of kinds already found to fit. Both rest on a
 * kind's index in core::RequirementKinds, which also indexes KindHighPresets.
 */
#include "cli/Kinds.h"

#include "cli/Messages.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace cli {

bool KindFits(const core::TRequirementKind& kind, core::TNeedLevelHalves halves) {
    // The kind's address gives its index, so the reference must be to an element of the table
    // itself, not to a copy.
    const int32_t preset =
        KindHighPresets[static_cast<size_t>(&kind - core::RequirementKinds.data())];
    return preset < 0 || preset == halves.high;
}

TKindTexts KindTexts(uint32_t fitting) {
    TKindTexts texts;
    for (size_t i = 0; i < core::RequirementKinds.size(); ++i) {
        if (fitting & (1u << i)) {
            const core::TRequirementKind& kind = core::RequirementKinds[i];
            // Chosen before Kind grows, so that one separator serves all three texts.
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
    for (const core::TRequirementKind* kind : CodeKinds(need).Kinds) {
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

std::vector<int32_t> ClassNumbers() {
    std::vector<int32_t> numbers;
    for (const int32_t preset : KindHighPresets) {
        if (preset >= 0) {
            numbers.push_back(preset);
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort comes first: 2, 0, 2 becomes 0,
    // 2, 2 and then 0, 2.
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
