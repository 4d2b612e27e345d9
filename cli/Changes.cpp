#include "cli/Changes.h"

#include "cli/Kinds.h"
#include "core/Calculator.h"

namespace cli {

namespace {

std::string HalfChange(std::string_view half, uint16_t before, uint16_t after) {
    return std::string(half) + " " + core::IntToStr(before) + " -> " + core::IntToStr(after);
}

} // namespace

std::optional<std::string> ValidateChangeOptions(const TSettings& settings) {
    if (settings.SqlTable && settings.List) {
        return "--list and --sql cannot be given together";
    }
    if (settings.Dialect && !settings.SqlTable) {
        return "--dialect goes with --sql";
    }
    if (settings.SqlTable && settings.SqlTable->empty()) {
        return "--sql needs the name of the table to update";
    }
    return std::nullopt;
}

TRecordOutput::TMode ChangeMode(const TSettings& settings) {
    return settings.SqlTable ? TRecordOutput::TMode::Sql
           : settings.List   ? TRecordOutput::TMode::List
                             : TRecordOutput::TMode::Table;
}

std::string ChangeDetail(int32_t need, core::TNeedLevelHalves before,
                         core::TNeedLevelHalves after) {
    std::string detail;
    if (before.low != after.low) {
        detail = HalfChange("low", before.low, after.low);
    }
    if (before.high != after.high) {
        detail += (detail.empty() ? "" : ", ") + HalfChange("high", before.high, after.high);
    }
    const auto listTexts = [](const std::vector<TKindReading>& readings) {
        std::string texts;
        for (const TKindReading& reading : readings) {
            texts += (texts.empty() ? "" : " / ") + reading.ListText;
        }
        return texts;
    };
    const std::string was = listTexts(ReadKinds(need, before));
    const std::string now = listTexts(ReadKinds(need, after));
    if (was != now) {
        detail += now.empty() ? "; now of no kind" : "; now " + now;
    }
    return detail;
}

TChange ChangeOf(const TRequirement& requirement, int32_t after) {
    return {requirement.Level, after,
            ChangeDetail(requirement.Need, core::UnpackNeedLevel(requirement.Level),
                         core::UnpackNeedLevel(after))};
}

} // namespace cli
