#pragma once

// Each window message the back end sends, wrapped once with its casts, so
// that a call site says what it does: ComboBox::AddString(list, text).

#include <string>
#include <windows.h>

namespace widgets {

namespace Window {

inline HFONT Font(HWND window) {
    return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

inline void SetFont(HWND window, HFONT font, bool redraw) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

} // namespace Window

namespace Button {

// The notification a press sends to the button's parent.
inline void NotifyClicked(HWND button) {
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The push button's look: BS_DEFPUSHBUTTON or BS_PUSHBUTTON; it repaints.
inline void SetStyle(HWND button, DWORD style) {
    SendMessageW(button, BM_SETSTYLE, style, TRUE);
}

inline bool IsDefaultStyle(HWND button) {
    return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

} // namespace Button

namespace ComboBox {

inline void ResetContent(HWND list) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
}

inline void AddString(HWND list, const std::wstring& text) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

inline int Count(HWND list) {
    return static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
}

inline std::wstring Text(HWND list, int row) {
    const auto length = static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, row, 0));
    std::wstring text(length + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

inline int CurrentSelection(HWND list) {
    return static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

// -1 selects no row.
inline void SetCurrentSelection(HWND list, int row) {
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

inline int ItemHeight(HWND list) {
    return static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
}

inline bool IsDroppedDown(HWND list) {
    return SendMessageW(list, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

} // namespace ComboBox

} // namespace widgets
