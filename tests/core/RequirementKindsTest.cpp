/*
 * Checks the table of requirement kinds and what SelectKind makes of it in a TCalculatorState. An
 * index inside the table copies the row's captions and need code into the state and, where the row
 * has one, its preset into HighText. An index outside the table changes KindIndex and nothing
 * else. The tests keep their own list of expected rows, and one test makes sure that it matches
 * the table in length and that its indexes run in order.
 */
#include "core/Calculator.h"
#include "tests/NamedRow.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using core::RequirementKinds;
using core::TCalculatorState;

TEST(TCalculatorState, StartsAsTheWindowOpens) {
    const TCalculatorState state;
    // -1 stands for no kind chosen, which is why IsKindChosen is false below.
    EXPECT_EQ(state.KindIndex, -1);
    EXPECT_EQ(state.LowText, "0");
    EXPECT_EQ(state.HighText, "0");
    EXPECT_EQ(state.NeedText, "0");
    EXPECT_EQ(state.NeedLevelText, "0");
    EXPECT_EQ(state.LowCaption, "LabelLo");
    EXPECT_EQ(state.HighCaption, "Label2");
    EXPECT_FALSE(core::IsKindChosen(state));
}

TEST(RequirementKinds, HasFourteenRowsInListOrder) {
    // An assertion, because the lines below index up to 13 and would read past the end of a
    // shorter table.
    ASSERT_EQ(RequirementKinds.size(), 14u);
    EXPECT_EQ(RequirementKinds[0].ListText, "需要职业与等级");
    EXPECT_EQ(RequirementKinds[4].ListText, "需要转生等级与人物等级");
    EXPECT_EQ(RequirementKinds[13].ListText, "需要转生等级与道士职业");
}

// Two rows give code 81, so a need code does not identify a row; the row index does.
TEST(RequirementKinds, MembershipRowsShareTheirCode) {
    EXPECT_EQ(RequirementKinds[9].NeedCode, "81");
    EXPECT_EQ(RequirementKinds[10].NeedCode, "81");
    EXPECT_EQ(RequirementKinds[10].ListText, "需要大于等于会员类型与会员等级");
    EXPECT_EQ(RequirementKinds[10].LowCaption, "佩戴需要>=会员类型");
    EXPECT_EQ(RequirementKinds[10].HighCaption, "佩戴需要>=会员等级");
}

TEST(RequirementKinds, OnlyTheClassRowsOfCode45CarryPresets) {
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_FALSE(RequirementKinds[i].HighPreset.has_value()) << "row " << i;
    }
    for (size_t i = 11; i < 14; ++i) {
        EXPECT_EQ(RequirementKinds[i].NeedCode, "45") << "row " << i;
        // The preset is the class number that the captions of rows 0 to 3 explain: row 11 gives
        // "0", row 12 "1" and row 13 "2". An empty optional compares unequal to a string, so a
        // missing preset fails here without throwing.
        EXPECT_EQ(RequirementKinds[i].HighPreset, std::to_string(i - 11)) << "row " << i;
    }
}

// Every row of the list, written out here rather than read from the table,
// so that a changed code, caption or list text fails.
struct Selection : tests::TNamedRow {
    // Must equal the row's position in Selections.
    int32_t index;
    const char* listText;
    const char* lowCaption;
    const char* highCaption;
    const char* needText;
    const char* highText; // "typed" is what the user had typed and must survive
};

const Selection Selections[] = {
    {"class_and_level", 0, "需要职业与等级", "职业(0=战 1=法 2=道)", "佩戴需要等级", "10", "typed"},
    {"class_and_attack", 1, "需要职业与攻击", "职业(0=战 1=法 2=道)", "佩戴需要攻击", "11",
     "typed"},
    {"class_and_magic", 2, "需要职业与魔法", "职业(0=战 1=法 2=道)", "佩戴需要魔法", "12", "typed"},
    {"class_and_taoist_power", 3, "需要职业与道术", "职业(0=战 1=法 2=道)", "佩戴需要道术", "13",
     "typed"},
    {"reincarnation_and_level", 4, "需要转生等级与人物等级", "佩戴需要转生等级", "佩戴需要人物等级",
     "40", "typed"},
    {"reincarnation_and_attack", 5, "需要转生等级与攻击", "佩戴需要转生等级", "佩戴需要攻击", "41",
     "typed"},
    {"reincarnation_and_magic", 6, "需要转生等级与魔法", "佩戴需要转生等级", "佩戴需要魔法", "42",
     "typed"},
    {"reincarnation_and_taoist_power", 7, "需要转生等级与道术", "佩戴需要转生等级", "佩戴需要道术",
     "43", "typed"},
    {"reincarnation_and_reputation", 8, "需要转生等级与声望", "佩戴需要转生等级", "佩戴需要声望",
     "44", "typed"},
    {"membership", 9, "需要会员类型与会员等级", "佩戴需要会员类型", "佩戴需要会员等级", "81",
     "typed"},
    {"at_least_membership", 10, "需要大于等于会员类型与会员等级", "佩戴需要>=会员类型",
     "佩戴需要>=会员等级", "81", "typed"},
    {"warrior_preset", 11, "需要转生等级与战士职业", "佩戴需要转生等级", "佩戴需要战士职业", "45",
     "0"},
    {"mage_preset", 12, "需要转生等级与法师职业", "佩戴需要转生等级", "佩戴需要法师职业", "45",
     "1"},
    {"taoist_preset", 13, "需要转生等级与道士职业", "佩戴需要转生等级", "佩戴需要道士职业", "45",
     "2"},
};

TEST(RequirementKinds, TheTestTableNamesEveryRow) {
    // A kind added to the table but not to Selections would otherwise go untested.
    ASSERT_EQ(std::size(Selections), RequirementKinds.size());
    for (size_t i = 0; i < std::size(Selections); ++i) {
        EXPECT_EQ(Selections[i].index, static_cast<int32_t>(i));
    }
}

class SelectKindApplies : public testing::TestWithParam<Selection> {};

TEST_P(SelectKindApplies, RowsCaptionsCodeAndPreset) {
    const Selection& row = GetParam();
    TCalculatorState state;
    // A different marker in each text shows which ones SelectKind overwrites: NeedText for every
    // row, HighText for rows 11 to 13, and the other two for none.
    state.LowText = "typed low";
    state.HighText = "typed";
    state.NeedText = "typed need";
    state.NeedLevelText = "typed level";

    core::SelectKind(state, row.index);

    // The list text is not part of the state, so it is compared with the table itself.
    EXPECT_EQ(RequirementKinds[static_cast<size_t>(row.index)].ListText, row.listText);
    EXPECT_EQ(state.KindIndex, row.index);
    EXPECT_EQ(state.LowCaption, row.lowCaption);
    EXPECT_EQ(state.HighCaption, row.highCaption);
    EXPECT_EQ(state.NeedText, row.needText);
    EXPECT_EQ(state.HighText, row.highText);
    EXPECT_EQ(state.LowText, "typed low");
    EXPECT_EQ(state.NeedLevelText, "typed level");
    EXPECT_TRUE(core::IsKindChosen(state));
}

INSTANTIATE_TEST_SUITE_P(, SelectKindApplies, testing::ValuesIn(Selections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectKind, PresetStaysWhenALaterKindHasNone) {
    TCalculatorState state;
    // Row 12 presets "1". Row 4 has no preset, and SelectKind then leaves HighText alone instead
    // of clearing it.
    core::SelectKind(state, 12);
    core::SelectKind(state, 4);
    EXPECT_EQ(state.HighText, "1");
    EXPECT_EQ(state.NeedText, "40");
}

class SelectKindOutOfRange : public testing::TestWithParam<int32_t> {};

TEST_P(SelectKindOutOfRange, ChangesOnlyTheIndex) {
    TCalculatorState state;
    // A valid row first gives the state captions and a need code other than the initial ones, so a
    // call that reset them would be noticed.
    core::SelectKind(state, 5);
    TCalculatorState expected = state;

    core::SelectKind(state, GetParam());

    // The index is stored as given, not turned into -1, even for INT32_MIN.
    expected.KindIndex = GetParam();
    EXPECT_EQ(state, expected);
    EXPECT_FALSE(core::IsKindChosen(state));
}

// 14 is the first index past the table; -2 and INT32_MIN show that negative values other than -1
// also mean no kind.
INSTANTIATE_TEST_SUITE_P(, SelectKindOutOfRange,
                         testing::Values(14, 1000, INT32_MAX, -1, -2, INT32_MIN));

} // namespace
