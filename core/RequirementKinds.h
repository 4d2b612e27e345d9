#pragma once

#include "core/CalculatorState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// One requirement kind: what the two halves of NeedLevel mean under one Need code.
struct TRequirementKind {
    std::string_view ListText;
    std::string_view LowCaption;
    std::string_view HighCaption;
    std::string_view NeedCode;
    std::optional<std::string_view> HighPreset; // written into HighText when chosen
};

inline constexpr std::string_view ClassCaption = "职业(0=战 1=法 2=道)";
inline constexpr std::string_view ReincarnationCaption = "佩戴需要转生等级";

// The order is the order of the drop-down list; the index is what KindIndex stores.
inline constexpr std::array<TRequirementKind, 14> RequirementKinds{{
    {"需要职业与等级", ClassCaption, "佩戴需要等级", "10", std::nullopt},
    {"需要职业与攻击", ClassCaption, "佩戴需要攻击", "11", std::nullopt},
    {"需要职业与魔法", ClassCaption, "佩戴需要魔法", "12", std::nullopt},
    {"需要职业与道术", ClassCaption, "佩戴需要道术", "13", std::nullopt},
    {"需要转生等级与人物等级", ReincarnationCaption, "佩戴需要人物等级", "40", std::nullopt},
    {"需要转生等级与攻击", ReincarnationCaption, "佩戴需要攻击", "41", std::nullopt},
    {"需要转生等级与魔法", ReincarnationCaption, "佩戴需要魔法", "42", std::nullopt},
    {"需要转生等级与道术", ReincarnationCaption, "佩戴需要道术", "43", std::nullopt},
    {"需要转生等级与声望", ReincarnationCaption, "佩戴需要声望", "44", std::nullopt},
    {"需要会员类型与会员等级", "佩戴需要会员类型", "佩戴需要会员等级", "81", std::nullopt},
    {"需要大于等于会员类型与会员等级", "佩戴需要>=会员类型", "佩戴需要>=会员等级", "81",
     std::nullopt},
    {"需要转生等级与战士职业", ReincarnationCaption, "佩戴需要战士职业", "45", "0"},
    {"需要转生等级与法师职业", ReincarnationCaption, "佩戴需要法师职业", "45", "1"},
    {"需要转生等级与道士职业", ReincarnationCaption, "佩戴需要道士职业", "45", "2"},
}};

// Sets KindIndex to index; when index names a row, applies that row's captions,
// Need code and high-half preset. Typed values are left alone.
void SelectKind(TCalculatorState& state, int32_t index);

// True once KindIndex names a row of RequirementKinds.
bool IsKindChosen(const TCalculatorState& state);

} // namespace core
