/*
 * Plays a user at the form's real windows: it sends mouse and key input, pumps the messages that
 * follow, and reads the results back from windows, screen and clipboard. User actions run through
 * Act, which keeps a thread timer going meanwhile. An error box blocks the action in its own
 * message loop, where the timer still fires; its callback stores what the box shows in lastBox_
 * and closes it, so the action can go on. Form, driver and timer share one thread, and queued
 * input takes effect only once messages are pumped.
 */
#include "tests/form/FormDriver.h"
#include "tests/form/win32/Glyphs.h"
#include "tests/form/win32/SystemInput.h"
#include "widgets/win32/Peers.h"

#include <cstring>
#include <iterator>
#include <oleacc.h>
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
    case TKey::Home:
        return VK_HOME;
    case TKey::End:
        return VK_END;
    case TKey::PageUp:
        return VK_PRIOR;
    case TKey::PageDown:
        return VK_NEXT;
    }
    // The switch has no default, so only a key without a case above gets here.
    throw std::logic_error("unknown key");
}

// The result is in the window's own client coordinates, as ClickOnScreen expects them.
POINT Centre(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return {(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

class TWin32Driver;
// A timer callback gets no pointer from its caller, so OnTimer finds the driver here. Act sets it,
// and it stays set until the driver is destroyed.
TWin32Driver* active = nullptr; // the driver whose action is running, for the timer

class TWin32Driver : public TFormDriver {
public:
    TWin32Driver() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // for the accessibility objects
        // Two clicks at one place within the double-click time make a double
        // click, which an edit box takes as selecting a word rather than as a
        // click; the driver clicks far faster than a person, so it shortens
        // the time for this session only, as the Qt driver does.
        SystemParametersInfoW(SPI_SETDOUBLECLICKTIME, 1, nullptr, 0);
        // Keys from SendInput go to the foreground window, so the form is shown and brought to the
        // front first; the pump lets it handle both before the first action.
        form_->Show();
        SetForegroundWindow(Window());
        Pump();
    }

    ~TWin32Driver() override { active = nullptr; }

    // The click gives the box the focus. The text then goes as one WM_CHAR for each UTF-16 unit,
    // so it depends on no keyboard layout; "五十" makes two messages. They are posted behind the
    // select and delete messages and so are handled after them.
    void Type(widgets::TEdit& edit, std::string_view text) override {
        Act([&] {
            ClickOnScreen(edit.Peer().Handle, {4, 4});
            SelectAllAndDelete(edit.Peer().Handle);
            for (wchar_t unit : widgets::ToWide(text)) {
                PostMessageW(edit.Peer().Handle, WM_CHAR, unit, 1);
            }
        });
    }

    void Paste(widgets::TEdit& edit, std::string_view text) override {
        PutOnClipboard(widgets::ToWide(text));
        Act([&] {
            ClickOnScreen(edit.Peer().Handle, {4, 4});
            SelectAllAndDelete(edit.Peer().Handle);
            // The key strokes wait in the input queue, which is served after posted messages, so
            // the old text is deleted before the paste arrives.
            PressWithControl('V');
        });
    }

    // Modifiers go down in the order of the table and come up in reverse: with Shift and Control
    // the sequence is Shift, Control, the key down and up, Control, Shift.
    void Press(TKey key, TModifiers modifiers) override {
        Act([&] {
            const WORD held[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
            const bool holding[] = {modifiers.Shift, modifiers.Control, modifiers.Alt};
            for (size_t i = 0; i < std::size(held); ++i) {
                if (holding[i]) {
                    SendKey(held[i], false);
                }
            }
            SendKey(static_cast<WORD>(VirtualKey(key)), false);
            SendKey(static_cast<WORD>(VirtualKey(key)), true);
            // Counts from the size down and uses i - 1, since an unsigned index can't fall below
            // zero to end the loop.
            for (size_t i = std::size(held); i > 0; --i) {
                if (holding[i - 1]) {
                    SendKey(held[i - 1], true);
                }
            }
            Pump();
        });
    }

    void ClickControl(widgets::TControl& control) override {
        Act([&] { ClickOnScreen(control.Peer().Handle, Centre(control.Peer().Handle)); });
    }

    // Leaves the list open with the pointer over the row; PickWithMouse relies on both.
    void HoverRow(int row) override {
        const HWND combo = form_->ComboBox1.Peer().Handle;
        Act([&] {
            ClickOnScreen(combo, Centre(combo));
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            GetComboBoxInfo(combo, &info);
            if (!IsWindowVisible(info.hwndList)) {
                throw std::runtime_error("the list did not open");
            }
            // The rectangle comes in the list's client coordinates, which MoveMouse turns into
            // screen ones.
            RECT item{};
            SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            MoveMouse(info.hwndList, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
            Pump();
        });
    }

    void Click(widgets::TButton& button) override { ClickControl(button); }

    // An empty action still forgets the last box and pumps with the timer running, so a box that a
    // waiting message opens is read and closed here.
    void HandleWaitingEvents() override {
        Act([] {});
    }

    void PickWithMouse(int row) override {
        HoverRow(row);
        // The second action clicks where HoverRow left the pointer. As Act starts by forgetting
        // the last box, what remains afterwards comes from the pick itself.
        Act([&] {
            POINT pointer{};
            GetCursorPos(&pointer);
            SendMouse(MOUSEEVENTF_LEFTDOWN, pointer);
            SendMouse(MOUSEEVENTF_LEFTUP, pointer);
            Pump();
        });
    }

    // The list gets the focus as from the keyboard: Tab from the box before it.
    void PickWithKeyboard(int row) override {
        if (!form_->ComboBox1.Focused()) {
            ClickControl(form_->Edit3);
            Press(TKey::Tab, {});
        }
        // Goes one row at a time and looks at the index again after each key: from row 2 to row 5
        // takes three Downs. Each Press is an action of its own, so only a box opened by the last
        // step is kept. The limit of 100 ends the loop when the row is never reached.
        for (int step = 0; step < 100 && form_->ComboBox1.ItemIndex() != row; ++step) {
            if (!form_->ComboBox1.Focused()) {
                throw std::runtime_error("the list lost the focus to \"" + FocusedName() +
                                         "\" at row " +
                                         std::to_string(form_->ComboBox1.ItemIndex()));
            }
            Press(form_->ComboBox1.ItemIndex() < row ? TKey::Down : TKey::Up, {});
        }
    }

    // Width and height are device pixels of the client area. AdjustWindowRectEx moves the left and
    // top edges below zero to make room for the frame, so the outer size is the difference of the
    // edges.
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

    // The position is the outer frame's corner in screen pixels, while the size is the client
    // area's in layout units.
    widgets::TBounds ClientBounds() override {
        RECT frame{};
        RECT client{};
        GetWindowRect(Window(), &frame);
        GetClientRect(Window(), &client);
        const widgets::TForm::TPeer& peer = form_->Peer();
        return {frame.left, frame.top, peer.Unscale(client.right), peer.Unscale(client.bottom)};
    }

    bool FormVisible() override { return IsWindowVisible(Window()) != FALSE; }

    TScreenshot Screenshot() override {
        // Paint messages still waiting must be handled first, or the screen would show the old
        // state.
        Pump();
        RECT client{};
        GetClientRect(Window(), &client);
        MapWindowPoints(Window(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
        return ScreenPixels(client);
    }

    // Relative to the form's client area, in pixels, so the result can be used directly on what
    // Screenshot returns.
    widgets::TBounds PixelBounds(widgets::TControl& control) override {
        RECT rect{};
        GetWindowRect(control.Peer().Handle, &rect);
        MapWindowPoints(HWND_DESKTOP, Window(), reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

private:
    // Read back from the screen, where every window has been drawn.
    static TScreenshot ScreenPixels(RECT area) {
        const POINT origin{area.left, area.top};
        TScreenshot shot{area.right - area.left, area.bottom - area.top, {}};
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = shot.Width;
        info.bmiHeader.biHeight = -shot.Height; // top-down
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel the rows have no padding, so the whole image can be copied below as
        // one run of width times height values.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HDC screen = GetDC(nullptr);
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, shot.Width, shot.Height, screen, origin.x, origin.y, SRCCOPY);
        // GDI may batch its calls; the bits must not be read before the copy has really been made.
        GdiFlush();
        const auto* pixels = static_cast<const uint32_t*>(bits);
        shot.Pixels.assign(pixels, pixels + static_cast<size_t>(shot.Width) * shot.Height);
        for (uint32_t& pixel : shot.Pixels) {
            // The top byte of a BI_RGB pixel has no meaning; clearing it makes equal colours
            // compare equal.
            pixel &= 0xFFFFFF;
        }
        // The pixels belong to the bitmap, so they are copied before it is deleted, and it must be
        // out of the device context by then.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return shot;
    }

public:
    // What MSAA answers for the control's client object.
    std::string AccessibleName(widgets::TControl& control) override {
        IAccessible* accessible = nullptr;
        if (FAILED(AccessibleObjectFromWindow(control.Peer().Handle,
                                              static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&accessible)))) {
            return {};
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        // An object without a name can answer S_FALSE, which counts as success but leaves the name
        // null; hence both checks below.
        const HRESULT result = accessible->get_accName(self, &name);
        accessible->Release();
        const std::string text =
            SUCCEEDED(result) && name ? widgets::FromWide(name) : std::string();
        SysFreeString(name);
        return text;
    }

    // Wine's oleacc gives a button no "default" state; the style is what
    // user32 draws the button's look by.
    bool LooksDefault(widgets::TButton& button) override {
        const auto style = static_cast<DWORD>(GetWindowLongW(button.Peer().Handle, GWL_STYLE));
        // The button type is a number in the low bits, not a set of flags: BS_AUTOCHECKBOX is 3
        // and contains the bit of BS_DEFPUSHBUTTON, which is 1. So the field is masked and
        // compared whole.
        return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }

    // Windows' combo box proxy does; Wine's oleacc names no combo box.
    bool NamesListsAfterLabels() override { return !UnderWine(); }

    // Wine's ntdll exports this function and Windows' does not. The module is loaded in every
    // process, so its handle can be had without loading it.
    bool UnderWine() override {
        return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    }

    // Measures in pixels with the font the form itself would use, then converts to layout units.
    // The height is the font's line height, so empty text has one too.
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
    bool copyPressed_ = false; // Ctrl+C pressed in the box open now

    HWND Window() const { return form_->Peer().Handle; }

    void Pump() { form_->Application().ProcessMessages(); }

    // Runs a user action and the messages it causes; an error box it opens is
    // read and closed with OK by a timer that fires inside the box's own loop.
    template <class TAction> void Act(TAction action) {
        lastBox_.reset();
        copyPressed_ = false;
        active = this;
        // Without a window the system picks the timer's id, which KillTimer needs. Its WM_TIMER is
        // dispatched by whichever loop runs on this thread, the error box's included.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &TWin32Driver::OnTimer);
        action();
        Pump();
        KillTimer(nullptr, timer);
        // Without a window manager nothing gives the form the foreground back
        // after an error box; do what one would, as a person clicking it.
        if (lastBox_ && GetForegroundWindow() != Window()) {
            SetForegroundWindow(Window());
            Pump();
        }
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (active) {
            EnumThreadWindows(GetCurrentThreadId(), &TWin32Driver::CloseIfErrorBox,
                              reinterpret_cast<LPARAM>(active));
        }
    }

    // Called for each top-level window of the thread; TRUE goes on to the next, FALSE stops at the
    // box found. When boxes are to be copied, the first tick only presses Ctrl+C and a later one
    // reads the box, as its loop can't handle the keys until this callback returns.
    static BOOL CALLBACK CloseIfErrorBox(HWND window, LPARAM self) {
        wchar_t className[16]{};
        GetClassNameW(window, className, 16);
        if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window)) {
            return TRUE;
        }
        auto& driver = *reinterpret_cast<TWin32Driver*>(self);
        if (driver.copyBoxes_ && !driver.copyPressed_) {
            // The box reads the keys after this tick; it is read at the next.
            driver.copyPressed_ = true;
            ClearClipboard();
            PressWithControl('C');
            return FALSE;
        }
        const HWND message = GetDlgItem(window, 0xFFFF);
        TErrorBox box{widgets::WindowText(window),
                      WithoutWrapBreaks(widgets::WindowText(message)),
                      false,
                      {}};
        ReadTextLayout(window, message, box);
        ReadFace(message, box);
        // LoadIconW gives a shared handle for a system icon, so comparing handles is enough to
        // recognise it.
        box.ErrorIcon = ShowsIcon(window, LoadIconW(nullptr, IDI_ERROR));
        for (HWND child = GetWindow(window, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t childClass[16]{};
            GetClassNameW(child, childClass, 16);
            if (std::wstring_view(childClass) == L"Button" && IsWindowVisible(child)) {
                // Windows translates the caption of the OK button, so it is known by its id and
                // reported under one name.
                box.Buttons.push_back(GetDlgCtrlID(child) == IDOK ? "OK"
                                                                  : widgets::WindowText(child));
            }
        }
        if (driver.copyBoxes_) {
            box.Copied = ClipboardText();
        }
        driver.lastBox_ = box;
        // The picture is taken from the screen, so it has to come before the box is told to close.
        RECT frame{};
        GetWindowRect(window, &frame);
        KeepScreenshot(ScreenPixels(frame), "error-box");
        if (driver.closeBoxesWithEnter_) {
            SendKey(VK_RETURN, false);
            SendKey(VK_RETURN, true);
        } else {
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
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
        // DT_CALCRECT keeps the given width and extends the bottom for wrapped lines; it widens
        // the rectangle only for a word too long for a line. Both edges can therefore show that
        // the text does not fit.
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

    // The face GDI actually selected for the box's text, and which of the
    // text's characters it has no glyph for.
    static void ReadFace(HWND message, TErrorBox& seen) {
        const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(message, WM_GETFONT, 0, 0));
        const TFaceSeen face =
            FaceSeen(message, font, widgets::ToWide(widgets::WindowText(message)));
        seen.Face = face.Face;
        seen.MissingGlyphs = face.MissingGlyphs;
    }

    // Asks every child of the box; one that holds no icon answers 0 and so does not match a loaded
    // icon.
    static bool ShowsIcon(HWND box, HICON icon) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon) {
                return true;
            }
        }
        return false;
    }

    // Only queues the strokes; they take effect when the form's or the box's loop next reads its
    // messages.
    static void PressWithControl(WORD key) {
        SendKey(VK_CONTROL, false);
        SendKey(key, false);
        SendKey(key, true);
        SendKey(VK_CONTROL, true);
    }

    void MoveMouse(HWND window, POINT point) {
        ClientToScreen(window, &point);
        SendMouse(0, point);
        Pump();
    }

    // The point is passed by value, so MoveMouse converts a copy and it has to be converted again
    // here. The move is pumped before the button goes down, so the window has already seen the
    // pointer arrive.
    void ClickOnScreen(HWND window, POINT point) {
        MoveMouse(window, point);
        ClientToScreen(window, &point);
        SendMouse(MOUSEEVENTF_LEFTDOWN, point);
        SendMouse(MOUSEEVENTF_LEFTUP, point);
        Pump();
    }

    // What a user does with the mouse and Delete; plain edit boxes know no Ctrl+A.
    static void SelectAllAndDelete(HWND edit) {
        // The range from 0 to -1 means the whole text, and WM_CLEAR deletes what is selected;
        // posting both keeps them in this order.
        PostMessageW(edit, EM_SETSEL, 0, -1);
        PostMessageW(edit, WM_CLEAR, 0, 0);
    }

    // Emptied before Ctrl+C, so that text from earlier can't pass for the box's copy.
    static void ClearClipboard() {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }

    // The clipboard's text, with Windows' line ends as "\n".
    static std::string ClipboardText() {
        std::wstring text;
        if (OpenClipboard(nullptr)) {
            if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                // The text is copied while the memory is locked. The handle stays the clipboard's
                // and is not freed here.
                text = static_cast<const wchar_t*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        for (size_t at = text.find(L"\r\n"); at != std::wstring::npos;
             at = text.find(L"\r\n", at)) {
            // Takes out only the "\r", so "a\r\nb" becomes "a\nb"; a "\r" without "\n" after it
            // stays.
            text.erase(at, 1);
        }
        return widgets::FromWide(text);
    }

    // The size includes the closing null that CF_UNICODETEXT requires: "50" takes three units.
    // SetClipboardData wants movable memory and owns it once it succeeds, which is why only the
    // path that never gets that far frees it.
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

// Constructing the driver already shows the form, so the caller gets it ready for input. Drivers
// are meant to live one at a time, as they share the one active pointer.
std::unique_ptr<TFormDriver> StartForm() {
    return std::make_unique<TWin32Driver>();
}

} // namespace tests
