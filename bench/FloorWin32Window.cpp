// The floor for the calculator's window in Win32: the same twelve controls
// with the same geometry, fonts, texts and list rows, and the same manifest,
// written straight against the API. The start-up benchmark measures
// Tessolva.exe against it.

#include "core/RequirementKinds.h"
#include "ui/Layout.h"

#include <string>
// commctrl.h uses the types of windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace {

// UTF-8 never takes fewer bytes than UTF-16 takes code units, so a buffer of text.size() is enough
// and one call does it; the string is then cut to the length returned. Six bytes for two Chinese
// characters give two units. Empty text gives a return of 0 and so an empty string.
std::wstring ToWide(std::string_view text) {
    const int length = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), length)));
    return wide;
}

// Destroying the window posts WM_QUIT, which ends the loop in wWinMain; without it the process
// would run on with no window.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A negative height asks for the character height; a positive one would be taken as the cell
// height, leading included, and give smaller text. The caller owns the font and must delete it.
HFONT LayoutFont(int pixels) {
    return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, ToWide(ui::LayoutFontFamily).c_str());
}

// The class name and styles start as those of a label, and the other kinds replace or add to them.
// The font is left to the caller.
HWND MakeControl(const widgets::TLayoutRow& row, HWND window, HINSTANCE instance) {
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    int height = row.Bounds.Height;
    switch (row.Kind) {
    case widgets::TControlKind::Label:
        // SS_NOPREFIX shows an ampersand as it is instead of underlining the next character.
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    case widgets::TControlKind::Edit:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
        extended = WS_EX_CLIENTEDGE;
        break;
    case widgets::TControlKind::Button:
        className = L"BUTTON";
        style |= WS_TABSTOP | (row.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case widgets::TControlKind::ComboBox:
        className = L"COMBOBOX";
        style |= WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
        // A combo box's height at creation covers its open list too, so 224 pixels are added: a
        // row 20 high is created 244 high. Without them the list would have little or no room to
        // drop.
        height += 14 * 16; // room for the open list
        break;
    }
    // The wide text is a temporary that lives until the call returns, which is long enough because
    // the window keeps its own copy.
    return CreateWindowExW(extended, className, ToWide(row.Text).c_str(), style, row.Bounds.Left,
                           row.Bounds.Top, row.Bounds.Width, height, window, nullptr, instance,
                           nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class brush given as a system colour is the colour's index plus one, so that index 0 can
    // be told from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Floor";
    RegisterClassW(&windowClass);
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, ui::ClientWidth, ui::ClientHeight};
    // Grows the client rectangle by the frame of this same style. Left and top turn negative, so
    // the outer size is taken as right minus left and bottom minus top: edges of -8 and 408 give a
    // width of 416.
    AdjustWindowRect(&frame, style, FALSE);
    const HWND window = CreateWindowExW(
        0, L"Floor", ToWide(ui::ProgramName).c_str(), style, ui::Left, ui::Top,
        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    const HFONT formFont = LayoutFont(ui::FormFontPixels);
    const HFONT controlFont = LayoutFont(ui::ControlFontPixels);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), FALSE);
    for (const widgets::TLayoutRow& row : ui::Layout) {
        const HWND control = MakeControl(row, window, instance);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
        if (row.Kind == widgets::TControlKind::ComboBox) {
            for (const core::TRequirementKind& kind : core::RequirementKinds) {
                // The list copies each string, so the temporary may go after the call. No row is
                // selected, so the list starts blank.
                SendMessageW(control, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(ToWide(kind.ListText).c_str()));
            }
        }
    }
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives the window a dialog's keyboard handling, such as Tab between the WS_TABSTOP
        // controls. A message it has handled must not be dispatched again.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The fonts are deleted only after the loop, as the controls use them without owning them.
    DeleteObject(controlFont);
    DeleteObject(formFont);
    return 0;
}
