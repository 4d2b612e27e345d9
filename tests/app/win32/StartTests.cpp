#include "app/Tessolva.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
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

std::vector<HWND> topLevelWindows;

BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        topLevelWindows.push_back(window);
    }
    return TRUE;
}

// What a task bar lists: visible windows that are not tool windows and have
// no owner, or ask to be listed.
std::vector<HWND> TaskBarEntries() {
    topLevelWindows.clear();
    EnumWindows(CollectOwnWindow, 0);
    std::vector<HWND> entries;
    for (const HWND window : topLevelWindows) {
        const auto extended = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
        if (IsWindowVisible(window) && !(extended & WS_EX_TOOLWINDOW) &&
            ((extended & WS_EX_APPWINDOW) || !GetWindow(window, GW_OWNER))) {
            entries.push_back(window);
        }
    }
    return entries;
}

std::wstring Text(HWND window) {
    wchar_t text[256]{};
    GetWindowTextW(window, text, 256);
    return text;
}

// What the task bar shows, and what its entry does with the system commands
// a task bar sends: restore and close; the form's minimise box minimises it.
struct TTaskBarSeen {
    std::vector<std::wstring> Entries;
    bool OwnsTheForm = false;
    bool HasIcons = false;
    bool MinimisingTheFormHidesIt = false;
    bool RestoringTheEntryShowsTheForm = false;
} taskBar;

void CALLBACK LookAtTheTaskBar(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const HWND form = MainWindow();
    const std::vector<HWND> entries = TaskBarEntries();
    for (const HWND entry : entries) {
        taskBar.Entries.push_back(Text(entry));
    }
    if (entries.size() != 1 || !form) {
        PostMessageW(form, WM_CLOSE, 0, 0);
        return;
    }
    const HWND entry = entries.front();
    taskBar.OwnsTheForm = GetWindow(form, GW_OWNER) == entry;
    taskBar.HasIcons = SendMessageW(entry, WM_GETICON, ICON_BIG, 0) != 0 &&
                       SendMessageW(entry, WM_GETICON, ICON_SMALL, 0) != 0;
    SendMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    taskBar.MinimisingTheFormHidesIt = IsIconic(entry) && !IsWindowVisible(form);
    SendMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
    taskBar.RestoringTheEntryShowsTheForm = !IsIconic(entry) && IsWindowVisible(form);
    PostMessageW(entry, WM_SYSCOMMAND, SC_CLOSE, 0);
}

} // namespace

// Run as a copy renamed to my.calc.EXE, whose title is "my"; the form's
// caption stays the program's name.
TEST(TaskBar, TheOneEntryCarriesTheTitleAndStandsForTheForm) {
    SetTimer(nullptr, 0, 300, LookAtTheTaskBar);
    EXPECT_EQ(RunTessolva(), 0) << "closed from the task bar";
    EXPECT_EQ(taskBar.Entries, std::vector<std::wstring>{L"my"});
    EXPECT_TRUE(taskBar.OwnsTheForm);
    EXPECT_TRUE(taskBar.HasIcons) << "no icon for the task bar or Alt+Tab";
    EXPECT_TRUE(taskBar.MinimisingTheFormHidesIt) << "the form stays on the desktop";
    EXPECT_TRUE(taskBar.RestoringTheEntryShowsTheForm);
}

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
