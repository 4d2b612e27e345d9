#include "tests/form/FormDriver.h"
#include "widgets/win32/Peers.h"

#include <cstring>
#include <stdexcept>

namespace tests {

namespace {

WPARAM VirtualKey(TKey key) {
    switch (key) {
    case TKey::Enter:
        return VK_RETURN;
    case TKey::Escape:
        return VK_ESCAPE;
    case TKey::Tab:
        return VK_TAB;
    case TKey::Down:
        return VK_DOWN;
    case TKey::Up:
        return VK_UP;
    }
    throw std::logic_error("unknown key");
}

LPARAM PointParam(POINT point) {
    return MAKELPARAM(point.x, point.y);
}

POINT Centre(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return {(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

class TWin32Driver;
TWin32Driver* active = nullptr; // the driver whose action is running, for the timer

class TWin32Driver : public TFormDriver {
public:
    TWin32Driver() {
        form_->Show();
        SetForegroundWindow(Window());
        Pump();
    }

    ~TWin32Driver() override { active = nullptr; }

    void Type(widgets::TEdit& edit, std::string_view text) override {
        Act([&] {
            ClickAt(edit.Peer().Handle, {2, 2});
            SelectAllAndDelete(edit.Peer().Handle);
            for (wchar_t unit : widgets::ToWide(text)) {
                PostMessageW(edit.Peer().Handle, WM_CHAR, unit, 1);
            }
        });
    }

    void Paste(widgets::TEdit& edit, std::string_view text) override {
        PutOnClipboard(widgets::ToWide(text));
        Act([&] {
            ClickAt(edit.Peer().Handle, {2, 2});
            SelectAllAndDelete(edit.Peer().Handle);
            // What Ctrl+V does in an edit box.
            PostMessageW(edit.Peer().Handle, WM_PASTE, 0, 0);
        });
    }

    void Press(TKey key, TModifiers modifiers) override {
        Act([&] {
            HoldModifiers(modifiers);
            const HWND target = GetFocus() ? GetFocus() : Window();
            const UINT down = modifiers.Alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
            const UINT up = modifiers.Alt ? WM_SYSKEYUP : WM_KEYUP;
            PostMessageW(target, down, VirtualKey(key), 1);
            PostMessageW(target, up, VirtualKey(key), static_cast<LPARAM>(0xC0000001u));
            Pump();
            HoldModifiers({});
        });
    }

    void Click(widgets::TButton& button) override {
        Act([&] { ClickAt(button.Peer().Handle, Centre(button.Peer().Handle)); });
    }

    void PickWithMouse(int row) override {
        const HWND combo = form_->ComboBox1.Peer().Handle;
        Act([&] {
            ClickAt(combo, Centre(combo)); // opens the list
            Pump();
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            GetComboBoxInfo(combo, &info);
            RECT item{};
            SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            const POINT point{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            PostMessageW(info.hwndList, WM_MOUSEMOVE, 0, PointParam(point));
            PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(point));
            PostMessageW(info.hwndList, WM_LBUTTONUP, 0, PointParam(point));
        });
    }

    void PickWithKeyboard(int row) override {
        form_->ComboBox1.SetFocus();
        for (int step = 0; step < 100 && form_->ComboBox1.ItemIndex() != row; ++step) {
            Press(form_->ComboBox1.ItemIndex() < row ? TKey::Down : TKey::Up, {});
        }
    }

    void ResizeClient(int width, int height) override {
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Window(), GWL_STYLE)), FALSE,
                           0);
        SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }

    std::string FocusedName() override {
        const HWND focused = GetFocus();
        for (const auto& control : form_->Controls()) {
            if (control->Peer().Handle == focused) {
                return control->Name();
            }
        }
        return {};
    }

    widgets::TBounds ClientBounds() override {
        RECT frame{};
        RECT client{};
        GetWindowRect(Window(), &frame);
        GetClientRect(Window(), &client);
        const widgets::TForm::TPeer& peer = form_->Peer();
        return {frame.left, frame.top, peer.Unscale(client.right), peer.Unscale(client.bottom)};
    }

    bool FormVisible() override { return IsWindowVisible(Window()) != FALSE; }

    TExtent TextExtent(const widgets::TFont& font, std::string_view text) override {
        widgets::TForm::TPeer& peer = form_->Peer();
        const std::wstring wide = widgets::ToWide(text);
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ previous = SelectObject(dc, peer.FontFor(font));
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return {peer.Unscale(size.cx), peer.Unscale(metrics.tmHeight)};
    }

private:
    HWND Window() const { return form_->Peer().Handle; }

    void Pump() { form_->Application().ProcessMessages(); }

    // Runs a user action and the messages it causes; an error box it opens is
    // read and closed with OK by a timer that fires inside the box's own loop.
    template <class TAction> void Act(TAction action) {
        lastBox_.reset();
        active = this;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &TWin32Driver::OnTimer);
        action();
        Pump();
        KillTimer(nullptr, timer);
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (active) {
            EnumThreadWindows(GetCurrentThreadId(), &TWin32Driver::CloseIfErrorBox,
                              reinterpret_cast<LPARAM>(active));
        }
    }

    static BOOL CALLBACK CloseIfErrorBox(HWND window, LPARAM self) {
        wchar_t className[16]{};
        GetClassNameW(window, className, 16);
        if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window)) {
            return TRUE;
        }
        auto& driver = *reinterpret_cast<TWin32Driver*>(self);
        const HWND message = GetDlgItem(window, 0xFFFF);
        TErrorBox box{
            widgets::WindowText(window), ShownCharacters(widgets::WindowText(message)), false, {}};
        ReadTextLayout(window, message, box);
        box.ErrorIcon = ShowsIcon(window, LoadIconW(nullptr, IDI_ERROR));
        for (HWND child = GetWindow(window, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t childClass[16]{};
            GetClassNameW(child, childClass, 16);
            if (std::wstring_view(childClass) == L"Button" && IsWindowVisible(child)) {
                box.Buttons.push_back(GetDlgCtrlID(child) == IDOK ? "OK"
                                                                  : widgets::WindowText(child));
            }
        }
        driver.lastBox_ = box;
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return FALSE;
    }

    // How the box's static text lays its text out: SS_NOPREFIX keeps "&" as
    // it stands, and the wrapped text must fit the control's rectangle.
    static void ReadTextLayout(HWND box, HWND message, TErrorBox& seen) {
        const auto style = static_cast<DWORD>(GetWindowLongW(message, GWL_STYLE));
        const auto extended = static_cast<DWORD>(GetWindowLongW(message, GWL_EXSTYLE));
        const auto boxExtended = static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE));
        seen.PlainText = (style & SS_NOPREFIX) != 0;
        seen.LeftToRight =
            (extended & WS_EX_RTLREADING) == 0 && (boxExtended & WS_EX_LAYOUTRTL) == 0;
        RECT room{};
        GetClientRect(message, &room);
        RECT needed{0, 0, room.right, 0};
        const std::wstring text = widgets::ToWide(widgets::WindowText(message));
        const HDC dc = GetDC(message);
        const HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(message, WM_GETFONT, 0, 0)));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, previous);
        ReleaseDC(message, dc);
        seen.TextFits = needed.right <= room.right && needed.bottom <= room.bottom;
        RECT frame{};
        GetWindowRect(box, &frame);
        seen.InsideScreen = frame.left >= 0 && frame.top >= 0 &&
                            frame.right <= GetSystemMetrics(SM_CXSCREEN) &&
                            frame.bottom <= GetSystemMetrics(SM_CYSCREEN);
    }

    static bool ShowsIcon(HWND box, HICON icon) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon) {
                return true;
            }
        }
        return false;
    }

    static void ClickAt(HWND window, POINT point) {
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(point));
        PostMessageW(window, WM_LBUTTONUP, 0, PointParam(point));
    }

    // What a user does with the mouse and Delete; plain edit boxes know no Ctrl+A.
    static void SelectAllAndDelete(HWND edit) {
        PostMessageW(edit, EM_SETSEL, 0, -1);
        PostMessageW(edit, WM_CLEAR, 0, 0);
    }

    static void HoldModifiers(TModifiers modifiers) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = modifiers.Shift ? 0x80 : 0;
        keys[VK_CONTROL] = modifiers.Control ? 0x80 : 0;
        keys[VK_MENU] = modifiers.Alt ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    void PutOnClipboard(const std::wstring& text) {
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        if (!OpenClipboard(Window())) {
            GlobalFree(memory);
            throw std::runtime_error("cannot open the clipboard");
        }
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
};

} // namespace

std::unique_ptr<TFormDriver> StartForm() {
    return std::make_unique<TWin32Driver>();
}

} // namespace tests
