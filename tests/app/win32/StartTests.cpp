#include "app/Tessolva.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

bool errorBoxWasOpen = false;

HWND MainWindow() {
    return FindWindowW(L"TessolvaForm", L"Tessolva");
}

void Key(WORD key, bool shift = false) {
    INPUT inputs[4]{};
    int count = 0;
    const auto add = [&](WORD virtualKey, bool up) {
        inputs[count].type = INPUT_KEYBOARD;
        inputs[count].ki.wVk = virtualKey;
        inputs[count].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ++count;
    };
    if (shift) {
        add(VK_SHIFT, false);
    }
    add(key, false);
    add(key, true);
    if (shift) {
        add(VK_SHIFT, true);
    }
    SendInput(static_cast<UINT>(count), inputs, sizeof(INPUT));
}

// The close box sends the window WM_CLOSE, as Alt+F4 does.
void CALLBACK CloseTheMainWindow(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
}

void CALLBACK CloseOverTheErrorBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    errorBoxWasOpen = FindWindowW(L"#32770", L"Starttests") != nullptr;
    PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
}

// From the focus on the combine button: the first kind from the list, then
// "x" in place of the low half, and Enter, which combines and fails.
void CALLBACK OpenAnErrorBox(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    SetForegroundWindow(MainWindow());
    for (int i = 0; i < 5; ++i) {
        Key(VK_TAB);
    }
    Key(VK_DOWN);
    for (int i = 0; i < 4; ++i) {
        Key(VK_TAB, true);
    }
    Key('X');
    Key(VK_RETURN);
    SetTimer(nullptr, 0, 500, CloseOverTheErrorBox);
}

std::wstring errorBoxText;

void CALLBACK ReadAndCloseTheErrorBox(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND box = FindWindowW(L"#32770", L"Starttests");
    if (!box) {
        return; // not open yet
    }
    KillTimer(nullptr, timer);
    wchar_t text[256]{};
    GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 256);
    errorBoxText = text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

} // namespace

TEST(Start, ClosingTheWindowEndsTheProgramWithStatusZero) {
    SetTimer(nullptr, 0, 300, CloseTheMainWindow);
    EXPECT_EQ(RunTessolva(), 0);
}

TEST(Start, ClosingTheWindowOverAnErrorBoxEndsTheProgramWithStatusZero) {
    SetTimer(nullptr, 0, 300, OpenAnErrorBox);
    EXPECT_EQ(RunTessolva(), 0);
    EXPECT_TRUE(errorBoxWasOpen);
}

// A window class of the form's name is already in the process: the form
// cannot have its own, and the program cannot make its window. Run alone:
// the form does not try to register its class again.
TEST(StartFailure, IsShownInTheErrorBoxAndEndsTheProgramWithStatusOne) {
    WNDCLASSEXW taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcW;
    taken.hInstance = GetModuleHandleW(nullptr);
    taken.lpszClassName = L"TessolvaForm";
    ASSERT_NE(RegisterClassExW(&taken), 0);
    SetTimer(nullptr, 0, 50, ReadAndCloseTheErrorBox);
    EXPECT_EQ(RunTessolva(), 1);
    EXPECT_EQ(errorBoxText, L"cannot register the form's window class.");
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
