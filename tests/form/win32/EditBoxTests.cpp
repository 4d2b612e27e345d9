// The form's edit boxes, by the keys and the mouse, where they go beyond
// what every back end shares: selection, undo, the context menu, words, and
// a look that matches the system's own edit box pixel for pixel.

#include "tests/NamedRow.h"
#include "tests/form/FormDriver.h"
#include "tests/form/win32/SystemInput.h"
#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <oleacc.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using tests::SendKey;
using tests::SendMouse;

struct TStroke {
    constexpr TStroke(WORD pressed, bool withShift = false, bool withControl = false)
        : key(pressed), shift(withShift), control(withControl) {}

    WORD key;
    bool shift;
    bool control;
};

constexpr TStroke Shifted(WORD key) {
    return {key, true, false};
}

constexpr TStroke WithControl(WORD key, bool shift = false) {
    return {key, shift, true};
}

void Strike(const TStroke& stroke) {
    if (stroke.shift) {
        SendKey(VK_SHIFT, false);
    }
    if (stroke.control) {
        SendKey(VK_CONTROL, false);
    }
    SendKey(stroke.key, false);
    SendKey(stroke.key, true);
    if (stroke.control) {
        SendKey(VK_CONTROL, true);
    }
    if (stroke.shift) {
        SendKey(VK_SHIFT, true);
    }
}

void Strike(tests::TFormDriver& driver, const std::vector<TStroke>& strokes) {
    for (const TStroke& stroke : strokes) {
        Strike(stroke);
    }
    driver.HandleWaitingEvents();
}

// Characters as an input method or the on-screen keyboard sends them: one
// WM_CHAR for each UTF-16 unit, two for a character beyond the first plane.
void TypeUnits(tests::TFormDriver& driver, const std::wstring& text) {
    for (const wchar_t unit : text) {
        for (const bool up : {false, true}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = unit;
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            SendInput(1, &input, sizeof input);
        }
    }
    driver.HandleWaitingEvents();
}

std::pair<DWORD, DWORD> Selection(widgets::TEdit& edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit.Peer().Handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// Where a text ends that the box draws from its start, in client coordinates.
int TextX(widgets::TEdit& edit, std::wstring_view text) {
    const HWND box = edit.Peer().Handle;
    RECT area{};
    SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    const HDC dc = GetDC(box);
    const HGDIOBJ previous = SelectObject(dc, widgets::Window::Font(box));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(box, dc);
    return area.left + size.cx;
}

class EditBox : public testing::Test {
protected:
    std::unique_ptr<tests::TFormDriver> driver = tests::StartForm();
    ui::TForm1& form = driver->Form();
};

// The system's own single-line edit box, made in the form's free space
// below its buttons, as large as one of the form's boxes and with its font
// and text, the caret at the end, as typing leaves it.
class TSystemEditBox {
public:
    TSystemEditBox(HWND form, HWND like, int left, int top) {
        RECT rect{};
        GetWindowRect(like, &rect);
        handle_ = CreateWindowExW(
            WS_EX_CLIENTEDGE, L"EDIT", widgets::ToWide(widgets::WindowText(like)).c_str(),
            WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL, left, top, rect.right - rect.left,
            rect.bottom - rect.top, form, nullptr, GetModuleHandleW(nullptr), nullptr);
        widgets::Window::SetFont(handle_, widgets::Window::Font(like), true);
        const int end = GetWindowTextLengthW(handle_);
        SendMessageW(handle_, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
    }
    ~TSystemEditBox() { DestroyWindow(handle_); }
    TSystemEditBox(const TSystemEditBox&) = delete;
    TSystemEditBox& operator=(const TSystemEditBox&) = delete;

    HWND Handle() const { return handle_; }

private:
    HWND handle_ = nullptr;
};

widgets::TBounds PixelBoundsOf(HWND form, HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Pixels that differ between two equally large parts of a screenshot.
int DifferingPixels(const tests::TScreenshot& shot, widgets::TBounds one, widgets::TBounds other) {
    int differing = 0;
    for (int y = 0; y < one.Height; ++y) {
        for (int x = 0; x < one.Width; ++x) {
            differing +=
                shot.At(one.Left + x, one.Top + y) != shot.At(other.Left + x, other.Top + y);
        }
    }
    return differing;
}

// Border, background, margins, the text's place and how far a long text is
// scrolled: as the system draws a box of the same size, font and text,
// unfocused.
TEST_F(EditBox, LooksAsTheSystemsEditBox) {
    const struct {
        widgets::TEdit* box;
        std::string text;
        int left; // of the system's box, in layout pixels
    } boxes[] = {
        {&form.Edit1, "五十 Need", 10},
        {&form.Edit2, "12345678901234567890abc", 100},
        {&form.Edit4, "$FFFF0002", 190},
    };
    driver->PickWithMouse(0);
    for (const auto& shown : boxes) {
        driver->Type(*shown.box, shown.text);
    }
    driver->ClickControl(form.Edit3);
    driver->Press(tests::TKey::Tab); // to the list: no box shows a caret
    const HWND window = form.Peer().Handle;
    std::vector<std::unique_ptr<TSystemEditBox>> systems;
    for (const auto& shown : boxes) {
        systems.push_back(std::make_unique<TSystemEditBox>(window, shown.box->Peer().Handle,
                                                           form.Peer().Scale(shown.left),
                                                           form.Peer().Scale(190)));
    }
    const tests::TScreenshot shot = driver->Screenshot();
    tests::KeepScreenshot(shot, "edit-boxes");
    for (size_t i = 0; i < std::size(boxes); ++i) {
        EXPECT_EQ(DifferingPixels(shot, driver->PixelBounds(*boxes[i].box),
                                  PixelBoundsOf(window, systems[i]->Handle())),
                  0)
            << boxes[i].box->Name() << " showing " << boxes[i].text;
    }
}

struct TKeysCase : tests::TNamedRow {
    std::string typed;         // into Edit1 first, which leaves the caret at its end
    std::vector<TStroke> keys; // then these
    std::string typedOver;     // then these characters
    std::string kept;
};

// U+1F600 is a pair of surrogates, which no key splits.
const TKeysCase KeysCases[] = {
    {"shift_left_selects_what_typing_replaces",
     "12345",
     {Shifted(VK_LEFT), Shifted(VK_LEFT)},
     "9",
     "1239"},
    {"shift_home_selects_to_the_start", "12345", {VK_LEFT, Shifted(VK_HOME)}, "7", "75"},
    {"shift_end_selects_to_the_end", "12345", {VK_HOME, VK_RIGHT, Shifted(VK_END)}, "0", "10"},
    {"shift_right_selects_a_pair_whole",
     "1\U0001F6002",
     {VK_HOME, VK_RIGHT, Shifted(VK_RIGHT)},
     "x",
     "1x2"},
    {"backspace_erases_a_pair_whole", "1\U0001F600", {VK_BACK}, "", "1"},
    {"delete_erases_a_pair_whole", "1\U0001F6002", {VK_HOME, VK_RIGHT, VK_DELETE}, "", "12"},
    {"left_steps_over_a_pair", "\U0001F6002", {VK_LEFT, VK_LEFT}, "x", "x\U0001F6002"},
    {"control_left_goes_by_words",
     "12 345 6",
     {WithControl(VK_LEFT), WithControl(VK_LEFT)},
     "x",
     "12 x345 6"},
    {"control_shift_right_selects_a_word_and_its_blank",
     "12 345 6",
     {VK_HOME, WithControl(VK_RIGHT, true)},
     "x",
     "x345 6"},
    {"control_a_selects_all", "12 345", {WithControl('A')}, "7", "7"},
    {"shift_delete_cuts_and_shift_insert_pastes",
     "12345",
     {Shifted(VK_LEFT), Shifted(VK_DELETE), VK_HOME, Shifted(VK_INSERT)},
     "",
     "51234"},
    {"control_x_cuts_and_control_v_pastes",
     "12345",
     {VK_HOME, Shifted(VK_RIGHT), WithControl('X'), VK_END, WithControl('V')},
     "",
     "23451"},
    {"control_insert_copies",
     "12345",
     {Shifted(VK_HOME), WithControl(VK_INSERT), VK_END, WithControl('V')},
     "",
     "1234512345"},
};

class EditBoxKeys : public EditBox, public testing::WithParamInterface<TKeysCase> {};

TEST_P(EditBoxKeys, EditAsInTheSystemsBox) {
    driver->Type(form.Edit1, GetParam().typed);
    Strike(*driver, GetParam().keys);
    TypeUnits(*driver, widgets::ToWide(GetParam().typedOver));
    EXPECT_EQ(form.Edit1.Text(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(, EditBoxKeys, testing::ValuesIn(KeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog manager selects the text of a box that Tab brings the focus
// to, so that what is typed replaces it.
TEST_F(EditBox, TabSelectsTheWholeTextOfTheBoxItEnters) {
    driver->Type(form.Edit2, "40");
    driver->Type(form.Edit1, "1");
    driver->Press(tests::TKey::Tab);
    ASSERT_EQ(driver->FocusedName(), "Edit2");
    TypeUnits(*driver, L"7");
    EXPECT_EQ(form.Edit2.Text(), "7");
}

// One undo, as the system's box keeps: the paste goes with the text it
// replaced, and Undo again puts it back.
TEST_F(EditBox, ControlZUndoesAPasteAndRedoesIt) {
    driver->Type(form.Edit1, "12");
    driver->Paste(form.Edit1, "345");
    ASSERT_EQ(form.Edit1.Text(), "345");
    Strike(*driver, {WithControl('Z')});
    EXPECT_EQ(form.Edit1.Text(), "12");
    Strike(*driver, {WithControl('Z')});
    EXPECT_EQ(form.Edit1.Text(), "345");
}

TEST_F(EditBox, TypingInARowIsUndoneAtOnce) {
    driver->Type(form.Edit1, "12");
    Strike(*driver, {VK_HOME});
    TypeUnits(*driver, L"ab");
    ASSERT_EQ(form.Edit1.Text(), "ab12");
    Strike(*driver, {WithControl('Z')});
    EXPECT_EQ(form.Edit1.Text(), "12");
}

// The ways a person opens it; a letter then picks its command.
enum class TMenuOpening { ShiftF10, MenuKey, RightClick };

struct TContextMenuCase : tests::TNamedRow {
    TMenuOpening opening;
};

const TContextMenuCase ContextMenuCases[] = {
    {"shift_f10", TMenuOpening::ShiftF10},
    {"menu_key", TMenuOpening::MenuKey},
    {"right_click", TMenuOpening::RightClick},
};

class EditBoxContextMenu : public EditBox, public testing::WithParamInterface<TContextMenuCase> {
protected:
    void Choose(char accelerator) {
        switch (GetParam().opening) {
        case TMenuOpening::ShiftF10:
            Strike(Shifted(VK_F10));
            break;
        case TMenuOpening::MenuKey:
            Strike(VK_APPS);
            break;
        case TMenuOpening::RightClick: {
            POINT point{8, 8};
            ClientToScreen(form.Edit1.Peer().Handle, &point);
            SendMouse(0, point);
            SendMouse(MOUSEEVENTF_RIGHTDOWN, point);
            SendMouse(MOUSEEVENTF_RIGHTUP, point);
            break;
        }
        }
        Strike(*driver, {static_cast<WORD>(accelerator)});
    }
};

// 全选(&A), 删除(&D) and 撤消(&U).
TEST_P(EditBoxContextMenu, SelectsAllDeletesAndUndoes) {
    driver->Type(form.Edit1, "12 345");
    Strike(*driver, {VK_HOME});
    Choose('A');
    EXPECT_EQ(Selection(form.Edit1), (std::pair<DWORD, DWORD>{0, 6}));
    Choose('D');
    EXPECT_EQ(form.Edit1.Text(), "");
    Choose('U');
    EXPECT_EQ(form.Edit1.Text(), "12 345");
}

INSTANTIATE_TEST_SUITE_P(, EditBoxContextMenu, testing::ValuesIn(ContextMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditBox, ADoubleClickSelectsTheWordUnderThePointer) {
    driver->Type(form.Edit1, "12 345 6");
    // The driver makes double clicks all but impossible; a person's are not.
    UINT previous = GetDoubleClickTime();
    SystemParametersInfoW(SPI_SETDOUBLECLICKTIME, 500, nullptr, 0);
    const HWND box = form.Edit1.Peer().Handle;
    POINT point{TextX(form.Edit1, L"12 34") - 2, 8};
    ClientToScreen(box, &point);
    SendMouse(0, point);
    for (int click = 0; click < 2; ++click) {
        SendMouse(MOUSEEVENTF_LEFTDOWN, point);
        SendMouse(MOUSEEVENTF_LEFTUP, point);
    }
    driver->HandleWaitingEvents();
    SystemParametersInfoW(SPI_SETDOUBLECLICKTIME, previous, nullptr, 0);
    EXPECT_EQ(Selection(form.Edit1), (std::pair<DWORD, DWORD>{3, 6}));
    TypeUnits(*driver, L"x");
    EXPECT_EQ(form.Edit1.Text(), "12 x 6");
}

TEST_F(EditBox, ADragSelectsFromWhereTheButtonWentDown) {
    driver->Type(form.Edit1, "12 345 6");
    const HWND box = form.Edit1.Peer().Handle;
    POINT from{TextX(form.Edit1, L"1") + 1, 8};
    POINT to{TextX(form.Edit1, L"12 34") + 1, 8};
    ClientToScreen(box, &from);
    ClientToScreen(box, &to);
    SendMouse(0, from);
    SendMouse(MOUSEEVENTF_LEFTDOWN, from);
    SendMouse(0, to);
    SendMouse(MOUSEEVENTF_LEFTUP, to);
    driver->HandleWaitingEvents();
    EXPECT_EQ(Selection(form.Edit1), (std::pair<DWORD, DWORD>{1, 5}));
}

// Read from the box's own buffer, not from a copy the system keeps.
TEST_F(EditBox, AMebibyteIsMeasuredAndReadWhole) {
    const std::string digits(1 << 20, '7');
    driver->Paste(form.Edit1, digits);
    EXPECT_EQ(GetWindowTextLengthW(form.Edit1.Peer().Handle), 1 << 20);
    EXPECT_EQ(form.Edit1.Text(), digits);
    Strike(*driver, {VK_HOME, Shifted(VK_END)});
    EXPECT_EQ(Selection(form.Edit1).second, 1u << 20);
}

// What a screen reader reads: an editable text, and the text as its value.
TEST_F(EditBox, ScreenReadersSeeAnEditableTextWithItsValue) {
    driver->Type(form.Edit1, "40");
    IAccessible* accessible = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        AccessibleObjectFromWindow(form.Edit1.Peer().Handle, static_cast<DWORD>(OBJID_CLIENT),
                                   IID_IAccessible, reinterpret_cast<void**>(&accessible))));
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    const HRESULT roleResult = accessible->get_accRole(self, &role);
    BSTR value = nullptr;
    const HRESULT valueResult = accessible->get_accValue(self, &value);
    accessible->Release();
    EXPECT_TRUE(SUCCEEDED(roleResult) && role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_TEXT);
    EXPECT_TRUE(SUCCEEDED(valueResult) && value && widgets::FromWide(value) == "40");
    SysFreeString(value);
}

} // namespace
