/*
 * Works the calculator form through a TFormDriver as a user would and checks texts, focus, bounds,
 * accessible names, error boxes and pixels. The Form fixture gives each test a fresh form, and
 * tables supply the cases, some with a function that performs the input. Expected places come from
 * ui::Layout, adjusted to the font, and expected kinds from core::RequirementKinds. An error box
 * is already closed when the action that opened it returns; the driver keeps it until TakeErrorBox
 * hands it out once, so a test takes it before the next action it wants to judge.
 */
#include "tests/NamedRow.h"
#include "tests/form/FormCases.h"
#include "tests/form/FormDriver.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

using tests::TErrorBox;
using tests::TExtent;
using tests::TKey;
using widgets::TBounds;

// Song-style fonts at 12 pixels draw ASCII 6 pixels wide and Chinese 12.
int SongWidth(std::string_view text) {
    int width = 0;
    // Walks over UTF-8 bytes and leaves out continuation bytes, so a Chinese character of three
    // bytes adds its 12 once. "NeedLevel:" gives 10 * 6 = 60.
    for (unsigned char c : text) {
        if (c < 0x80) {
            width += 6;
        } else if ((c & 0xC0) != 0x80) {
            width += 12; // the lead byte of a non-ASCII character
        }
    }
    return width;
}

// The controls' own font; the form itself is set to 13.
const widgets::TFont ControlFont{"宋体", 12};

// Where Wine draws "宋体" in AR PL UMing CN (the test prefixes substitute it)
// it hints some ASCII letters to other advances and makes the cell 13 pixels
// high; Chinese keeps 12 pixels a character. Measured under Wine 8 at 96 ppi
// for every caption that differs from the Song layout.
struct TMeasuredWidth {
    std::string_view caption;
    int width;
};

// Each width is one pixel off the Song width: "LabelLo" would be 42, and eight Chinese characters
// with ">=" would be 8 * 12 + 2 * 6 = 108.
constexpr TMeasuredWidth WineUmingWidths[] = {
    {"LabelLo", 41},
    {"Need:", 31},
    {"NeedLevel:", 61},
    {"佩戴需要>=会员类型", 109},
    {"佩戴需要>=会员等级", 109},
};

// How large a caption is in the control font, known without measuring it:
// the layout's Song sizes, or Wine's substitute's where the tests run in Wine.
tests::TExtent KnownExtent(std::string_view caption, bool underWine) {
    if (!underWine) {
        return {SongWidth(caption), 12};
    }
    for (const TMeasuredWidth& measured : WineUmingWidths) {
        if (measured.caption == caption) {
            return {measured.width, 13};
        }
    }
    // A caption that is not in the table keeps its Song width, but the cell is still 13 high.
    return {SongWidth(caption), 13};
}

} // namespace

namespace widgets {

// gtest finds this by argument-dependent lookup, so it has to stand in the namespace of TBounds.
// Failed comparisons then print four numbers instead of raw bytes.
void PrintTo(const TBounds& bounds, std::ostream* os) {
    *os << "{" << bounds.Left << ", " << bounds.Top << ", " << bounds.Width << ", " << bounds.Height
        << "}";
}

} // namespace widgets

namespace {

class Form : public testing::Test {
protected:
    // Declared before form, which refers to an object the driver owns: members are initialised in
    // this order.
    std::unique_ptr<tests::TFormDriver> driver = tests::StartForm();
    ui::TForm1& form = driver->Form();

    TExtent Known(std::string_view caption) { return KnownExtent(caption, driver->UnderWine()); }

    // Where a control of the layout must be. Labels fit their caption, and
    // labels and the closed list take their height from the font.
    TBounds Expected(std::string_view name, TBounds layout) {
        // The caption is read from the live control, so the expected size follows whatever the
        // label shows at the time of the call.
        const widgets::TControl& control = Control(name);
        if (auto* label = dynamic_cast<const widgets::TLabel*>(&control)) {
            const TExtent caption = Known(label->Caption());
            return {layout.Left, layout.Top, caption.Width, caption.Height};
        }
        if (dynamic_cast<const widgets::TComboBox*>(&control)) {
            // 0 with the Song font and 1 under Wine, where the cell is 13 pixels high instead of
            // 12.
            const int extra = Known("0").Height - 12;
            return {layout.Left, layout.Top, layout.Width, layout.Height + extra};
        }
        return layout;
    }

    // A control of the given size where the layout puts it.
    static TBounds AtLayoutPlace(std::string_view name, TExtent size) {
        const auto row =
            std::find_if(ui::Layout.begin(), ui::Layout.end(),
                         [name](const widgets::TLayoutRow& r) { return r.Name == name; });
        // The iterator is used unchecked, so name must be one that ui::Layout holds.
        return {row->Bounds.Left, row->Bounds.Top, size.Width, size.Height};
    }

    // The pointer is dereferenced unchecked, so name must belong to a control of the form.
    widgets::TControl& Control(std::string_view name) { return *form.FindControl(name); }

    // The four boxes, in the order Edit1..Edit4.
    std::vector<std::string> Boxes() {
        return {form.Edit1.Text(), form.Edit2.Text(), form.Edit3.Text(), form.Edit4.Text()};
    }

    void ExpectErrorBox(const std::string& text) {
        // Taking the box empties the driver's record, so a second call for the same box would
        // fail.
        const std::optional<TErrorBox> box = driver->TakeErrorBox();
        // An assertion leaves this helper but not the test that called it, which goes on with its
        // next line.
        ASSERT_TRUE(box.has_value()) << "no error box";
        EXPECT_EQ(box->Text, text);
        EXPECT_EQ(box->Caption, form.Application().Title());
        EXPECT_TRUE(box->ErrorIcon);
        EXPECT_EQ(box->Buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(box->PlainText) << "the message is read as markup";
        EXPECT_TRUE(box->LeftToRight) << "the sentence is laid out right to left";
        EXPECT_TRUE(box->TextFits) << "part of the message lies outside its box";
        EXPECT_TRUE(box->InsideScreen) << "part of the box lies off the screen";
    }
};

// The layout is ui::Layout's, which the browser tests read too (FormCasesJson).
TEST_F(Form, OpensWithItsDesignedWindowAndLayout) {
    EXPECT_EQ(form.Caption(), "Tessolva");
    EXPECT_EQ(driver->ClientBounds(),
              (TBounds{ui::Left, ui::Top, ui::ClientWidth, ui::ClientHeight}));
    EXPECT_EQ(form.Font(), (widgets::TFont{"宋体", 13}));
    // The loop pairs controls and layout rows by position, so the counts must agree first.
    ASSERT_EQ(form.Controls().size(), ui::Layout.size());
    for (size_t i = 0; i < ui::Layout.size(); ++i) {
        const widgets::TControl& control = *form.Controls()[i];
        EXPECT_EQ(control.Name(), ui::Layout[i].Name) << "creation order";
        EXPECT_EQ(control.BoundsRect(), Expected(control.Name(), ui::Layout[i].Bounds))
            << control.Name();
        EXPECT_EQ(control.Font(), ControlFont) << control.Name();
    }
}

TEST_F(Form, OpensWithItsInitialContents) {
    EXPECT_EQ(form.Label1.Caption(), "LabelLo");
    EXPECT_EQ(form.Label2.Caption(), "Label2");
    EXPECT_EQ(form.Label3.Caption(), "Need:");
    EXPECT_EQ(form.Label4.Caption(), "选择穿戴条件:");
    EXPECT_EQ(form.Label5.Caption(), "NeedLevel:");
    EXPECT_EQ(form.Button1.Caption(), "计算===>");
    EXPECT_EQ(form.Button2.Caption(), "<===反算");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(form.ComboBox1.ItemIndex(), -1);
    const std::vector<std::string> items = form.ComboBox1.Items();
    ASSERT_EQ(items.size(), core::RequirementKinds.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], core::RequirementKinds[i].ListText);
    }
    // The tab tests count their steps from this first focus.
    EXPECT_EQ(driver->FocusedName(), "Button1");
}

TEST_F(Form, LabelsFitTheirCaptionForEveryKind) {
    for (int row = 0; row < static_cast<int>(core::RequirementKinds.size()); ++row) {
        // The same form steps from row to row, so a label must shrink as well as grow when its
        // caption changes.
        driver->PickWithKeyboard(row);
        const core::TRequirementKind& kind = core::RequirementKinds[static_cast<size_t>(row)];
        const TExtent low = Known(kind.LowCaption);
        const TExtent high = Known(kind.HighCaption);
        // The top left corner stays where the layout puts it, and only the size follows the
        // caption.
        EXPECT_EQ(form.Label1.BoundsRect(), AtLayoutPlace("Label1", low)) << row;
        EXPECT_EQ(form.Label2.BoundsRect(), AtLayoutPlace("Label2", high)) << row;
    }
}

// The layout was measured in a Song font: ASCII 6 pixels wide, Chinese 12,
// 12 high. The font the toolkit resolves "宋体" to must measure the same, or
// as Wine's substitute is known to.
TEST_F(Form, SongFontMeasuresAsTheLayoutExpects) {
    // Compares the layout's label sizes with the Song rule of 6 and 12 pixels. Under Wine the
    // known sizes are those of the substitute font, which the layout does not hold.
    if (!driver->UnderWine()) {
        for (const widgets::TLayoutRow& row : ui::Layout) {
            if (auto* label = dynamic_cast<const widgets::TLabel*>(&Control(row.Name))) {
                EXPECT_EQ(Known(label->Caption()), (TExtent{row.Bounds.Width, row.Bounds.Height}))
                    << row.Name;
            }
        }
    }
    for (const widgets::TLayoutRow& row : ui::Layout) {
        if (auto* label = dynamic_cast<const widgets::TLabel*>(&Control(row.Name))) {
            // Here the toolkit measures the text itself, so the font it really resolved is put to
            // the test.
            EXPECT_EQ(driver->TextExtent(ControlFont, label->Caption()), Known(label->Caption()))
                << row.Name;
        }
    }
    // The layout holds the captions the form opens with; those that appear once a kind is picked
    // are measured here.
    for (const core::TRequirementKind& kind : core::RequirementKinds) {
        EXPECT_EQ(driver->TextExtent(ControlFont, kind.LowCaption), Known(kind.LowCaption))
            << kind.LowCaption;
        EXPECT_EQ(driver->TextExtent(ControlFont, kind.HighCaption), Known(kind.HighCaption))
            << kind.HighCaption;
    }
}

TEST_F(Form, TabAndShiftTabFollowTheTabOrder) {
    // One slot for each layout row, filled by tab position. Rows with a negative TabOrder are no
    // tab stops, and at() throws should a position lie beyond the list.
    std::vector<std::string> order(ui::Layout.size());
    for (const widgets::TLayoutRow& row : ui::Layout) {
        if (row.TabOrder >= 0) {
            order.at(static_cast<size_t>(row.TabOrder)) = row.Name;
        }
    }
    // Drops the slots that no tab stop filled, so that the order has no gaps.
    std::erase(order, std::string());
    for (size_t i = 1; i <= order.size(); ++i) {
        driver->Press(TKey::Tab);
        // The focus starts on the first stop, so the first Tab reaches order[1], and the modulo
        // expects the last one to come round to order[0].
        EXPECT_EQ(driver->FocusedName(), order[i % order.size()]);
    }
    // The focus is back on order[0], so the first Shift+Tab must wrap to the last stop, and the
    // walk ends on order[0] again.
    for (size_t i = order.size(); i > 0; --i) {
        driver->Press(TKey::Tab, {.Shift = true});
        EXPECT_EQ(driver->FocusedName(), order[i - 1]);
    }
}

struct EnterCase : tests::TNamedRow {
    const char* focus;
    tests::TModifiers modifiers;
    std::vector<std::string> boxes; // Edit1..Edit4 afterwards
};

// With row 0 chosen, halves 1 and 40 typed and NeedLevel "$FFFF0002".
const EnterCase EnterCases[] = {
    {"in_low_box_combines", "Edit1", {}, {"1", "40", "10", "2621441"}},
    {"in_high_box_combines", "Edit2", {}, {"1", "40", "10", "2621441"}},
    {"in_need_box_combines", "Edit3", {}, {"1", "40", "10", "2621441"}},
    {"in_needlevel_box_combines", "Edit4", {}, {"1", "40", "10", "2621441"}},
    {"on_combine_button_combines", "Button1", {}, {"1", "40", "10", "2621441"}},
    {"on_split_button_splits", "Button2", {}, {"2", "65535", "10", "$FFFF0002"}},
    {"with_shift_does_nothing", "Edit1", {.Shift = true}, {"1", "40", "10", "$FFFF0002"}},
    {"with_control_does_nothing", "Edit1", {.Control = true}, {"1", "40", "10", "$FFFF0002"}},
    {"with_alt_does_nothing", "Edit1", {.Alt = true}, {"1", "40", "10", "$FFFF0002"}},
};

// Form already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EnterKey : public Form, public testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKey, PressesTheRightButton) {
    driver->PickWithMouse(0);
    driver->Type(form.Edit1, "1");
    driver->Type(form.Edit2, "40");
    // The values tell the buttons apart. Combining 1 and 40 writes 2621441 into Edit4, while
    // splitting $FFFF0002 writes 2 and 65535 into the first two boxes.
    driver->Type(form.Edit4, "$FFFF0002");
    // Comes after the typing, because Type moves the focus to the box it fills.
    Control(GetParam().focus).SetFocus();

    driver->Press(TKey::Enter, GetParam().modifiers);

    EXPECT_EQ(Boxes(), GetParam().boxes);
    // Every text typed here is valid, so an error box would mean that something else was read.
    EXPECT_FALSE(driver->TakeErrorBox().has_value());
}

INSTANTIATE_TEST_SUITE_P(, EnterKey, testing::ValuesIn(EnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every way a person picks a row leaves the window showing that row's kind,
// starting from row 0 and heading for row 12, which presets the high half.
struct ListPickCase : tests::TNamedRow {
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*pick)(tests::TFormDriver& driver);
};

// The list follows Edit3 in the tab order, so one Tab reaches it while it is still closed.
void FocusTheListByKeyboard(tests::TFormDriver& driver) {
    driver.ClickControl(driver.Form().Edit3);
    driver.Press(TKey::Tab);
}

const ListPickCase ListPicks[] = {
    {"click_a_row",
     [](tests::TFormDriver& driver) {
         driver.PickWithMouse(12);
     }},
    {"hover_then_enter",
     [](tests::TFormDriver& driver) {
         driver.HoverRow(12);
         driver.Press(TKey::Enter);
     }},
    {"hover_then_escape",
     [](tests::TFormDriver& driver) {
         driver.HoverRow(12);
         driver.Press(TKey::Escape);
     }},
    {"hover_then_tab",
     [](tests::TFormDriver& driver) {
         driver.HoverRow(12);
         driver.Press(TKey::Tab);
     }},
    {"arrow_keys_on_the_closed_list",
     [](tests::TFormDriver& driver) {
         driver.PickWithKeyboard(12);
     }},
    {"alt_down_arrows_enter",
     [](tests::TFormDriver& driver) {
         FocusTheListByKeyboard(driver);
         // Alt+Down opens the list, the arrows then move from row 0 to row 12, and Enter accepts
         // it.
         driver.Press(TKey::Down, {.Alt = true});
         for (int i = 0; i < 12; ++i) {
             driver.Press(TKey::Down);
         }
         driver.Press(TKey::Enter);
     }},
};

class ListPick : public Form, public testing::WithParamInterface<ListPickCase> {};

TEST_P(ListPick, LeavesTheWindowShowingTheRowTheListShows) {
    driver->PickWithMouse(0);
    // A marker that rows without a preset must leave alone.
    driver->Type(form.Edit2, "typed");

    GetParam().pick(*driver);

    // Whether a row that was hovered over and then left with Escape or Tab is taken is not laid
    // down here. The row is read back from the list, and the window must agree with it.
    const int row = form.ComboBox1.ItemIndex();
    // Without this, a -1 cast to size_t would index far outside the table.
    ASSERT_GE(row, 0);
    const core::TRequirementKind& kind = core::RequirementKinds[static_cast<size_t>(row)];
    EXPECT_EQ(form.Label1.Caption(), kind.LowCaption) << "row " << row;
    EXPECT_EQ(form.Label2.Caption(), kind.HighCaption) << "row " << row;
    EXPECT_EQ(form.Edit3.Text(), kind.NeedCode) << "row " << row;
    // Row 12 must show its preset "1"; had the list stayed on row 0, which has none, the marker
    // would have to be there still.
    EXPECT_EQ(form.Edit2.Text(), kind.HighPreset.value_or("typed")) << "row " << row;
    EXPECT_FALSE(driver->TakeErrorBox().has_value());
}

INSTANTIATE_TEST_SUITE_P(, ListPick, testing::ValuesIn(ListPicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form, PickingTheSameRowAgainSetsItsPresetAgain) {
    driver->PickWithMouse(12);
    driver->Type(form.Edit2, "typed");
    // The index stays 12, so this passes only if a pick is acted on even when the row does not
    // change.
    driver->PickWithMouse(12);
    EXPECT_EQ(form.Edit2.Text(), "1");
}

// Enter presses the focused button, and in a box the first default button,
// however the focus got there. Edit4 holds no number, so the split button
// shows an error box where the combine button fills Edit4.
struct FocusedEnterCase : tests::TNamedRow {
    void (*focus)(tests::TFormDriver& driver);
    // True when Enter should reach Button2, false when it should reach Button1.
    bool splits;
};

const FocusedEnterCase FocusedEnterCases[] = {
    {"tab_onto_the_split_button",
     [](tests::TFormDriver& driver) {
         // Button2 comes between Edit2 and Edit3 in the tab order, so it is one Tab after the
         // first and one Shift+Tab before the second.
         driver.ClickControl(driver.Form().Edit2);
         driver.Press(TKey::Tab);
     },
     true},
    {"shift_tab_onto_the_split_button",
     [](tests::TFormDriver& driver) {
         driver.ClickControl(driver.Form().Edit3);
         driver.Press(TKey::Tab, {.Shift = true});
     },
     true},
    {"shift_tab_onto_the_combine_button",
     [](tests::TFormDriver& driver) {
         // Button1 is the stop before Edit1.
         driver.ClickControl(driver.Form().Edit1);
         driver.Press(TKey::Tab, {.Shift = true});
     },
     false},
    {"tab_into_a_box",
     [](tests::TFormDriver& driver) {
         // This moves from Edit1 to Edit2. No button has the focus there, so Enter falls to
         // Button1.
         driver.ClickControl(driver.Form().Edit1);
         driver.Press(TKey::Tab);
     },
     false},
    {"click_on_the_split_button",
     [](tests::TFormDriver& driver) { driver.Click(driver.Form().Button2); }, true},
    {"error_box_closed_with_enter",
     [](tests::TFormDriver& driver) {
         // Enter closes the box that this click opens, and the focus must be back on Button2
         // afterwards. The setting is then undone, so later boxes are closed with a click.
         driver.CloseErrorBoxesWithEnter(true);
         driver.Click(driver.Form().Button2);
         driver.CloseErrorBoxesWithEnter(false);
     },
     true},
};

class FocusedEnter : public Form, public testing::WithParamInterface<FocusedEnterCase> {};

TEST_P(FocusedEnter, PressesTheFocusedButtonOrTheDefaultOne) {
    driver->PickWithMouse(0);
    driver->Type(form.Edit1, "1");
    driver->Type(form.Edit2, "40");
    driver->Type(form.Edit4, "abc");
    GetParam().focus(*driver);
    // Clicking the split button on "abc" has already opened an error box. It is dropped here, so
    // that the checks below see what Enter did and nothing earlier.
    driver->TakeErrorBox();

    driver->Press(TKey::Enter);

    if (GetParam().splits) {
        ExpectErrorBox("'abc' is not a valid integer value.");
        // A failed split leaves the text in place, whereas combining 1 and 40 would have replaced
        // it with 2621441.
        EXPECT_EQ(form.Edit4.Text(), "abc");
    } else {
        EXPECT_FALSE(driver->TakeErrorBox().has_value());
        EXPECT_EQ(form.Edit4.Text(), "2621441");
    }
}

INSTANTIATE_TEST_SUITE_P(, FocusedEnter, testing::ValuesIn(FocusedEnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// As in a Windows dialog, the button Enter presses carries the default look,
// and it follows the focus: the focused button, or Button1 while a box or
// the list has it.
struct DefaultLookCase : tests::TNamedRow {
    void (*move)(tests::TFormDriver& driver);
    // The name of the one button that should have the look; the other must not have it.
    const char* looksDefault;
};

// Counted from Button1, where the focus starts: 1 is Edit1, 2 Edit2, 3 Button2, 4 Edit3, 5 the
// list, 6 Edit4, and 7 is Button1 again.
void Tabs(tests::TFormDriver& driver, int count) {
    for (int i = 0; i < count; ++i) {
        driver.Press(TKey::Tab);
    }
}

const DefaultLookCase DefaultLooks[] = {
    {"at_start_on_the_focused_combine_button", [](tests::TFormDriver&) {}, "Button1"},
    {"tab_into_the_low_box", [](tests::TFormDriver& driver) { Tabs(driver, 1); }, "Button1"},
    {"tab_onto_the_split_button", [](tests::TFormDriver& driver) { Tabs(driver, 3); }, "Button2"},
    {"tab_on_into_the_need_box", [](tests::TFormDriver& driver) { Tabs(driver, 4); }, "Button1"},
    {"tab_onto_the_list", [](tests::TFormDriver& driver) { Tabs(driver, 5); }, "Button1"},
    {"tab_round_onto_the_combine_button", [](tests::TFormDriver& driver) { Tabs(driver, 7); },
     "Button1"},
    {"shift_tab_back_onto_the_split_button",
     [](tests::TFormDriver& driver) {
         driver.ClickControl(driver.Form().Edit3);
         driver.Press(TKey::Tab, {.Shift = true});
     },
     "Button2"},
    {"click_on_the_split_button",
     [](tests::TFormDriver& driver) { driver.Click(driver.Form().Button2); }, "Button2"},
    {"click_into_a_box_after_the_split_button",
     [](tests::TFormDriver& driver) {
         // No kind is chosen in these cases, so the click moves the focus without splitting
         // anything or opening an error box.
         driver.Click(driver.Form().Button2);
         driver.ClickControl(driver.Form().Edit4);
     },
     "Button1"},
};

class DefaultLook : public Form, public testing::WithParamInterface<DefaultLookCase> {};

TEST_P(DefaultLook, IsOnTheButtonEnterPresses) {
    GetParam().move(*driver);
    // Both buttons are checked, so two with the look fail as surely as none.
    for (widgets::TButton* button : {&form.Button1, &form.Button2}) {
        EXPECT_EQ(driver->LooksDefault(*button), button->Name() == GetParam().looksDefault)
            << button->Name() << " with the focus on " << driver->FocusedName();
    }
}

INSTANTIATE_TEST_SUITE_P(, DefaultLook, testing::ValuesIn(DefaultLooks),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen reader names each box after the label that names it, and the
// low and high boxes follow their captions as the kind changes.
TEST_F(Form, ScreenReadersNameEachBoxAfterItsLabel) {
    // -1 stands for the form as it opens, before any pick. Rows 0 and 9 then give both labels new
    // captions.
    for (const int row : {-1, 0, 9}) {
        if (row >= 0) {
            driver->PickWithMouse(row);
        }
        EXPECT_EQ(driver->AccessibleName(form.Edit1), form.Label1.Caption()) << row;
        EXPECT_EQ(driver->AccessibleName(form.Edit2), form.Label2.Caption()) << row;
        EXPECT_EQ(driver->AccessibleName(form.Edit3), form.Label3.Caption()) << row;
        // Edit4 goes with Label5, because Label4 is the list's label.
        EXPECT_EQ(driver->AccessibleName(form.Edit4), form.Label5.Caption()) << row;
    }
}

TEST_F(Form, ScreenReadersNameTheListAfterItsLabel) {
    if (!driver->NamesListsAfterLabels()) {
        GTEST_SKIP()
            << "Wine's oleacc names no combo box; Windows' proxy takes the label before it";
    }
    // Checked while no row is chosen and again after a pick, since the name must not turn into the
    // chosen row's text.
    EXPECT_EQ(driver->AccessibleName(form.ComboBox1), form.Label4.Caption());
    // Qt's combo box would take the name of its current row from here on.
    driver->PickWithKeyboard(2);
    EXPECT_EQ(driver->AccessibleName(form.ComboBox1), form.Label4.Caption());
}

TEST_F(Form, EscapeLeavesTheWindowOpenAndUnchanged) {
    driver->PickWithMouse(4);
    // A box, both buttons and the closed list, as each kind of control may handle the key in its
    // own way.
    for (const char* focus : {"Edit1", "Button1", "Button2", "ComboBox1"}) {
        Control(focus).SetFocus();
        driver->Press(TKey::Escape);
        EXPECT_TRUE(driver->FormVisible()) << focus;
    }
    // The 40 is row 4's need code; the other boxes still hold their initial zeros.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "0", "40", "0"}));
}

TEST_F(Form, PickingARowByMouseShowsTheKind) {
    // Row 13 has a preset, so this text must give way to "2".
    driver->Type(form.Edit2, "typed");
    driver->PickWithMouse(13);
    EXPECT_EQ(form.ComboBox1.ItemIndex(), 13);
    EXPECT_EQ(form.Label1.Caption(), "佩戴需要转生等级");
    EXPECT_EQ(form.Label2.Caption(), "佩戴需要道士职业");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "2", "45", "0"}));

    // Row 9 has no preset, so the same text must survive this time.
    driver->Type(form.Edit2, "typed");
    driver->PickWithMouse(9);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "typed", "81", "0"}));
}

TEST_F(Form, PickingARowByKeyboardRunsTheChangeForEachStep) {
    // The need code replaces whatever the box holds, unlike the high half, which changes only with
    // a preset.
    driver->Type(form.Edit3, "typed");
    driver->PickWithKeyboard(12); // passes row 11 on the way
    EXPECT_EQ(form.Label2.Caption(), "佩戴需要法师职业");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "1", "45", "0"}));
    driver->PickWithKeyboard(10); // back up through row 11
    EXPECT_EQ(form.Label1.Caption(), "佩戴需要>=会员类型");
    // The "0" in Edit2 is row 11's preset, set on the way from 12 to 10. Row 10 has none, so the
    // value stays and proves that the step in between was acted on.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "0", "81", "0"}));
}

TEST_F(Form, NoKindChosenMeansNeitherButtonActs) {
    // Both texts are invalid, so a button that acted would give itself away with an error box.
    driver->Type(form.Edit1, "abc");
    driver->Type(form.Edit4, "abc");
    driver->Click(form.Button1);
    driver->Click(form.Button2);
    // Enter in a box presses Button1, so the keyboard route is covered as well as the two clicks.
    form.Edit1.SetFocus();
    driver->Press(TKey::Enter);
    EXPECT_FALSE(driver->TakeErrorBox().has_value());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"abc", "0", "0", "abc"}));
}

class FormFailure : public Form, public testing::WithParamInterface<tests::TFailureCase> {};

TEST_P(FormFailure, ShowsTheErrorBoxAndChangesNothing) {
    const tests::TFailureCase& row = GetParam();
    // Picked before the typing, and row 1 has no preset, so the pick changes none of the three
    // typed texts.
    driver->PickWithMouse(1);
    driver->Type(form.Edit1, row.low);
    driver->Type(form.Edit2, row.high);
    driver->Type(form.Edit4, row.needLevel);
    // Read back from the form, so it includes Edit3, which the table row does not give.
    const std::vector<std::string> before = Boxes();

    driver->Click(form.Find<widgets::TButton>(row.button));

    // The form's message is the text of core::EConvertError with a full stop added.
    ExpectErrorBox(row.message);
    EXPECT_EQ(Boxes(), before);
    EXPECT_TRUE(driver->FormVisible());
}

INSTANTIATE_TEST_SUITE_P(, FormFailure, testing::ValuesIn(tests::FormFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form, ResizingMovesNoControl) {
    // Both sizes are applied to the same form in turn, so a shift left over from the first would
    // still show after the second.
    for (auto [width, height] : {std::pair{800, 600}, std::pair{200, 100}}) {
        driver->ResizeClient(width, height);
        for (const widgets::TLayoutRow& row : ui::Layout) {
            EXPECT_EQ(Control(row.Name).BoundsRect(), Expected(row.Name, row.Bounds)) << row.Name;
        }
    }
}

// As in a Windows message box: Ctrl+C copies the caption, the text and the
// buttons, between rules.
TEST_F(Form, CtrlCInTheErrorBoxCopiesItsCaptionAndText) {
    driver->PickWithMouse(0);
    driver->Type(form.Edit4, "abc");
    // Must be set before the click, because the box opens, is read and is closed within it.
    driver->CopyErrorBoxesWithCtrlC(true);
    driver->Click(form.Button2);
    driver->CopyErrorBoxesWithCtrlC(false);

    const std::optional<TErrorBox> box = driver->TakeErrorBox();
    ASSERT_TRUE(box.has_value()) << "no error box";
    ASSERT_TRUE(box->Copied.has_value());
    // An empty copy is excused under Wine alone; any other text is still compared below.
    if (driver->UnderWine() && box->Copied->empty()) {
        GTEST_SKIP() << "Wine's message box copies nothing on Ctrl+C; Windows' copies this";
    }
    const std::string rule = "---------------------------\n";
    // Windows puts three spaces after each button's caption, hence the blanks after OK.
    EXPECT_EQ(*box->Copied, rule + form.Application().Title() + "\n" + rule +
                                "'abc' is not a valid integer value.\n" + rule + "OK   \n" + rule);
}

// Pixels of the outermost ring of a control's rectangle that differ between two screenshots.
int ChangedBorderPixels(const tests::TScreenshot& before, const tests::TScreenshot& after,
                        TBounds box) {
    // Right and bottom are the last pixels inside the box, not the first ones beyond it. Both
    // screenshots must have the same width, and the box must lie within them, since At does not
    // check.
    const int right = box.Left + box.Width - 1;
    const int bottom = box.Top + box.Height - 1;
    int changed = 0;
    for (int x = box.Left; x <= right; ++x) {
        changed += (before.At(x, box.Top) != after.At(x, box.Top)) +
                   (before.At(x, bottom) != after.At(x, bottom));
    }
    // Starts below the top row and stops above the bottom one, so that the corners are not counted
    // twice.
    for (int y = box.Top + 1; y < bottom; ++y) {
        changed += (before.At(box.Left, y) != after.At(box.Left, y)) +
                   (before.At(right, y) != after.At(right, y));
    }
    return changed;
}

// In a font wider than the layout's, at any pixel density, a caption may
// reach the box beside it: the box stays whole on top, and the label paints
// nothing there. Looked for on the screen, after each kind's captions.
TEST_F(Form, NoCaptionPaintsOverABox) {
    // The focus goes to the list before the first screenshot. A border drawn differently for a
    // focused box would otherwise count as a change made by a caption.
    driver->ClickControl(form.Edit3);
    driver->Press(TKey::Tab); // to the list, where picking by keyboard leaves the focus
    const tests::TScreenshot before = driver->Screenshot();
    // The size goes into the file names, so that runs at different pixel densities do not
    // overwrite each other.
    const std::string size = std::to_string(before.Width) + "x" + std::to_string(before.Height);
    tests::KeepScreenshot(before, "form-" + size + "-start");
    for (int row = 0; row < static_cast<int>(core::RequirementKinds.size()); ++row) {
        driver->PickWithKeyboard(row);
        const tests::TScreenshot after = driver->Screenshot();
        tests::KeepScreenshot(after, "form-" + size + "-row-" + std::to_string(row));
        for (widgets::TEdit* box : {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4}) {
            // Only the outermost ring is compared, because the texts inside Edit2 and Edit3 change
            // with the row.
            EXPECT_EQ(ChangedBorderPixels(before, after, driver->PixelBounds(*box)), 0)
                << box->Name() << "'s border under the captions of row " << row;
        }
    }
}

// Nor is a caption cut by its box: in a face that grows faster than the
// pixel density, each label still ends before the box it names.
TEST_F(Form, EveryCaptionEndsBeforeItsBox) {
    for (int row = 0; row < static_cast<int>(core::RequirementKinds.size()); ++row) {
        driver->PickWithKeyboard(row);
        for (const auto& [label, box] :
             {std::pair<widgets::TControl*, widgets::TControl*>{&form.Label1, &form.Edit1},
              {&form.Label2, &form.Edit2}}) {
            const TBounds caption = driver->PixelBounds(*label);
            // Left plus width is the first pixel after the label, so it may equal the box's left
            // edge.
            EXPECT_LE(caption.Left + caption.Width, driver->PixelBounds(*box).Left)
                << label->Name() << " of row " << row;
            // A label must not gain its room by starting outside the form's left edge.
            EXPECT_GE(caption.Left, 0) << label->Name() << " of row " << row;
        }
    }
}

struct LongPasteCase : tests::TNamedRow {
    size_t length;
};

// A mistaken paste stays whole, and its error box names only its start, so
// that laying the box out takes no time (Qt's takes seconds for a mebibyte).
const LongPasteCase LongPastes[] = {
    {"beyond_the_win32_default_limit", 40'000}, // a Win32 edit box holds 32,767 unless told
    {"a_mebibyte", 1 << 20},
};

class LongPaste : public Form, public testing::WithParamInterface<LongPasteCase> {};

TEST_P(LongPaste, StaysWholeAndItsErrorBoxStaysShort) {
    driver->PickWithMouse(0);
    const std::string digits(GetParam().length, '7');
    // The message keeps the first 200 characters and an ellipsis. The digits take one byte each,
    // so cutting at 200 bytes comes to the same thing.
    const std::string shown = "'" + digits.substr(0, 200) + "…' is not a valid integer value.";
    // Edit3 is left out because neither button parses it.
    for (widgets::TEdit* edit : {&form.Edit1, &form.Edit2, &form.Edit4}) {
        driver->Paste(*edit, digits);
        // Compares the full text, so a box that silently cut the paste fails here before any
        // button is clicked.
        EXPECT_EQ(edit->Text(), digits) << edit->Name();
        const std::vector<std::string> before = Boxes();
        // Button1 reads Edit1 and Edit2, and Button2 reads Edit4.
        driver->Click(edit == &form.Edit4 ? form.Button2 : form.Button1);
        ExpectErrorBox(shown);
        EXPECT_EQ(Boxes(), before) << edit->Name();
        // Makes the box valid again. The low half is named first when both are bad, so a long text
        // left in Edit1 would take the blame in Edit2's turn.
        driver->Type(*edit, "1");
    }
}

INSTANTIATE_TEST_SUITE_P(, LongPaste, testing::ValuesIn(LongPastes),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineEndPasteCase : tests::TNamedRow {
    std::string pasted;
    std::string kept;
};

// A cell copied from a spreadsheet or a database tool brings its line end.
const LineEndPasteCase LineEndPastes[] = {
    {"crlf_after_a_cell", "40\r\n", "40"}, {"line_feed_inside", "12\n34", "12"},
    {"several_lines", "7\r\n8\r\n9", "7"}, {"line_end_first", "\r\n5", ""},
    {"lone_carriage_return", "7\r8", "7"},
};

class LineEndPaste : public Form, public testing::WithParamInterface<LineEndPasteCase> {};

TEST_P(LineEndPaste, KeepsTheTextUpToTheFirstLineEnd) {
    // No kind is picked, since the line end must go at the paste itself and not when a button
    // reads the box.
    driver->Paste(form.Edit1, GetParam().pasted);
    EXPECT_EQ(form.Edit1.Text(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(, LineEndPaste, testing::ValuesIn(LineEndPastes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form, CellsPastedWithTheirLineEndsCombine) {
    driver->PickWithMouse(0);
    // A line end kept in the box would make the text invalid, and the click below would open an
    // error box instead of combining.
    driver->Paste(form.Edit1, "1\r\n");
    driver->Paste(form.Edit2, "40\r\n");
    driver->Click(form.Button1);
    EXPECT_FALSE(driver->TakeErrorBox().has_value());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"1", "40", "10", "2621441"}));
}

class HostileText : public Form, public testing::WithParamInterface<tests::THostileTextCase> {};

TEST_P(HostileText, IsShownLiterallyAndWholeInTheErrorBox) {
    driver->PickWithMouse(0);
    driver->Paste(form.Edit4, GetParam().text);
    // Decided by what the box really kept, not by the row's name. A text that was cut is no longer
    // the one the expected message names.
    if (form.Edit4.Text() != GetParam().text) {
        GTEST_SKIP() << "a one-line box keeps a pasted text's first line only (and a Win32 "
                        "one ends it at NUL)";
    }
    const std::vector<std::string> before = Boxes();

    driver->Click(form.Button2);

    // The expected message has the escapes, the cut at 200 characters and, for right-to-left
    // texts, the isolating marks around the quoted text.
    ExpectErrorBox(tests::ExpectedMessage(GetParam()));
    EXPECT_EQ(Boxes(), before);
}

INSTANTIATE_TEST_SUITE_P(, HostileText, testing::ValuesIn(tests::HostileTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form, AFullUseFromStartToSplit) {
    driver->PickWithMouse(0);
    EXPECT_EQ(form.Label1.Caption(), "职业(0=战 1=法 2=道)");
    EXPECT_EQ(form.Label2.Caption(), "佩戴需要等级");
    driver->Type(form.Edit1, "1");
    driver->Type(form.Edit2, "40");
    // Edit2 still has the focus from the typing, so Enter goes to Button1.
    driver->Press(TKey::Enter);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"1", "40", "10", "2621441"}));

    driver->Type(form.Edit4, "abc");
    driver->Click(form.Button2);
    ExpectErrorBox("'abc' is not a valid integer value.");
    // The failed split leaves the halves of the earlier combine untouched, and the bad text stays
    // for the user to correct.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"1", "40", "10", "abc"}));

    driver->Type(form.Edit4, "-2147483648");
    driver->Click(form.Button2);
    // -2147483648 is 0x80000000, so the high half is 0x8000 = 32768 and the low half 0.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"0", "32768", "10", "-2147483648"}));
    // The earlier box was already taken by ExpectErrorBox, so one found here could only come from
    // the last click.
    EXPECT_FALSE(driver->TakeErrorBox().has_value());
}

} // namespace
