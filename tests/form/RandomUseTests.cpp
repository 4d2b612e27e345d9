// A long random use of the real form: after every action the program is
// alive, and the boxes are exactly what the calculator computes from their
// contents before the action, or, when the action fails, unchanged beside
// an error box with the right text. The seed is printed, so a failure can
// be replayed with TESSOLVA_RANDOM_SEED.

#include "tests/form/FormDriver.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace core {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of TCalculatorState. Each box text is cut to its first 40 bytes to keep failure messages
// readable, so two states that differ only beyond that point print alike.
void PrintTo(const TCalculatorState& state, std::ostream* os) {
    *os << "{kind " << state.KindIndex << ", low '" << state.LowText.substr(0, 40) << "', high '"
        << state.HighText.substr(0, 40) << "', need '" << state.NeedText.substr(0, 40)
        << "', level '" << state.NeedLevelText.substr(0, 40) << "', '" << state.LowCaption << "', '"
        << state.HighCaption << "'}";
}

} // namespace core

namespace {

using core::TCalculatorState;

// An unset variable gives the fallback. One that is set but doesn't start with a number, the empty
// string included, makes std::stoul throw.
unsigned long Setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value ? std::stoul(value) : fallback;
}

// Drives the form and predicts the result side by side: each action is done through the driver,
// while the matching core function runs on a copy of the state read beforehand. The driver is held
// by reference and must outlive this object.
class TRandomUser {
public:
    TRandomUser(tests::TFormDriver& driver, unsigned long seed)
        : driver_(driver), form_(driver.Form()), random_(seed) {}

    void Act(size_t step) {
        // Read before anything is drawn or done, because every expectation is worked out from this
        // snapshot.
        const TCalculatorState before = State();
        // The case labels set the weights: out of ten draws, on average one picks a row by mouse,
        // two by keyboard, two enter text, three calculate (one of them with Enter) and two move
        // the focus.
        switch (Pick(0, 9)) {
        case 0:
            PickRow(before, true);
            break;
        case 1:
        case 2:
            PickRow(before, false);
            break;
        case 3:
        case 4:
            EnterText(before);
            break;
        case 5:
            Calculate(before, form_.Button1, core::CombineNeedLevel);
            break;
        case 6:
            Calculate(before, form_.Button2, core::SplitNeedLevel);
            break;
        case 7:
            PressEnterInABox(before);
            break;
        default:
            MoveFocus(before);
            break;
        }
        ASSERT_TRUE(driver_.FormVisible()) << "step " << step;
    }

private:
    // Both ends are included. All random choices come from here, so adding, removing or reordering
    // a call changes what a given seed does from that point on.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // The values are given by position and must follow the field order of TCalculatorState.
    TCalculatorState State() {
        return {form_.ComboBox1.ItemIndex(), form_.Edit1.Text(), form_.Edit2.Text(),
                form_.Edit3.Text(),          form_.Edit4.Text(), form_.Label1.Caption(),
                form_.Label2.Caption()};
    }

    widgets::TEdit& AnyBox() {
        widgets::TEdit* boxes[] = {&form_.Edit1, &form_.Edit2, &form_.Edit3, &form_.Edit4};
        return *boxes[Pick(0, 3)];
    }

    // Joins up to three pieces, so "-", "$" and "1" can meet as "-$1", and drawing zero pieces
    // leaves the text empty, which clears a box.
    std::string AnyText() {
        static const std::vector<std::string> pieces = {
            "0",   "1",   "7",          "40",         "65535",       "65536",      "-1",
            "+5",  " ",   "  3",        "$",          "$FFFF0002",   "0x10",       "x",
            "X1F", "-$1", "2147483647", "2147483648", "-2147483648", "4294967295", "a",
            "五",  "😀",   "%s%n",       "\t",         "-",           "+",          "00012"};
        std::string text;
        for (int i = Pick(0, 3); i > 0; --i) {
            text += pieces[static_cast<size_t>(Pick(0, static_cast<int>(pieces.size()) - 1))];
        }
        // About one text in fifty gets a tail of 150 to 3000 nines, which also puts it over the
        // length limit for typing in EnterText.
        if (Pick(0, 49) == 0) {
            text += std::string(static_cast<size_t>(Pick(150, 3000)), '9');
        }
        return text;
    }

    void EnterText(const TCalculatorState& before) {
        widgets::TEdit& box = AnyBox();
        const std::string text = AnyText();
        // Tab moves the focus, so a tab character only arrives by pasting.
        if (text.size() > 60 || text.find('\t') != std::string::npos || Pick(0, 1) == 0) {
            driver_.Paste(box, text);
        } else {
            driver_.Type(box, text);
        }
        TCalculatorState expected = before;
        // The new text is expected to replace the old content of the box, not to be added to it;
        // everything else stays as it was.
        Field(expected, box) = text;
        ExpectNoBox(expected);
    }

    // Matches the box by address and returns a reference into the given state, so the caller can
    // assign through it. Any box other than the first three counts as Edit4.
    std::string& Field(TCalculatorState& state, const widgets::TEdit& box) {
        if (&box == &form_.Edit1) {
            return state.LowText;
        }
        if (&box == &form_.Edit2) {
            return state.HighText;
        }
        return &box == &form_.Edit3 ? state.NeedText : state.NeedLevelText;
    }

    void PickRow(const TCalculatorState& before, bool byMouse) {
        const int row = Pick(0, static_cast<int>(core::RequirementKinds.size()) - 1);
        TCalculatorState expected = before;
        if (byMouse) {
            driver_.PickWithMouse(row);
            core::SelectKind(expected, row);
        } else {
            // Each arrow key picks the next row on the way.
            driver_.PickWithKeyboard(row);
            // Going from row 1 to row 4 applies SelectKind for 2, 3 and 4, and from 4 to 2 for 3
            // and 2. If the row is already selected nothing is applied, unlike in the mouse
            // branch, which always applies it once.
            for (int at = before.KindIndex; at != row;) {
                at += at < row ? 1 : -1;
                core::SelectKind(expected, at);
            }
        }
        ExpectNoBox(expected);
    }

    void Calculate(const TCalculatorState& before, widgets::TButton& button,
                   void (*operation)(TCalculatorState&)) {
        driver_.Click(button);
        ExpectOutcome(before, operation);
    }

    // Enter in any of the four boxes is held to the same result as a click on Button1.
    void PressEnterInABox(const TCalculatorState& before) {
        AnyBox().SetFocus();
        driver_.Press(tests::TKey::Enter);
        ExpectOutcome(before, core::CombineNeedLevel);
    }

    void MoveFocus(const TCalculatorState& before) {
        driver_.Press(tests::TKey::Tab, {.Shift = Pick(0, 1) == 1});
        ExpectNoBox(before);
    }

    // Runs the operation on a copy to learn whether it succeeds. If it throws EConvertError, the
    // half-finished copy is dropped and the form is compared with the state before the action.
    void ExpectOutcome(const TCalculatorState& before, void (*operation)(TCalculatorState&)) {
        TCalculatorState expected = before;
        try {
            operation(expected);
        } catch (const core::EConvertError& error) {
            const std::optional<tests::TErrorBox> box = driver_.TakeErrorBox();
            // Has to be a fatal check, since the box is dereferenced next. It only leaves this
            // function, so the test loop looks for failures itself.
            ASSERT_TRUE(box.has_value()) << "no error box";
            EXPECT_EQ(box->Text,
                      tests::WithoutWrapBreaks(widgets::ErrorBoxText(ui::ErrorBoxMessage(error))));
            EXPECT_EQ(State(), before) << "a failed operation changed a box";
            return;
        }
        ExpectNoBox(expected);
    }

    // Both checks are non-fatal, so an unexpected box and a wrong state are reported together.
    void ExpectNoBox(const TCalculatorState& expected) {
        EXPECT_FALSE(driver_.TakeErrorBox().has_value()) << "an unexpected error box";
        EXPECT_EQ(State(), expected);
    }

    tests::TFormDriver& driver_;
    ui::TForm1& form_;
    std::mt19937 random_;
};

TEST(RandomUse, EveryActionDoesWhatTheCalculatorSays) {
    const unsigned long seed = Setting("TESSOLVA_RANDOM_SEED", 20261220);
    const unsigned long actions = Setting("TESSOLVA_RANDOM_ACTIONS", 10'000);
    std::printf("random use: %lu actions, seed %lu\n", actions, seed);
    const auto driver = tests::StartForm();
    TRandomUser user(*driver, seed);
    // Stops at the first failure, as later steps would start from a state already known to be
    // wrong. To replay a failure at step 41, the run needs the same seed and at least 42 actions.
    for (size_t step = 0; step < actions && !testing::Test::HasFailure(); ++step) {
        user.Act(step);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "at step " << step << " of seed " << seed;
        }
    }
}

} // namespace
