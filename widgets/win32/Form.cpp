#include "widgets/Form.h"

#include "widgets/Application.h"
#include "widgets/BitmapStrikes.h"
#include "widgets/win32/Peers.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace widgets {

namespace {

constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* peer = reinterpret_cast<TForm::TPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!peer || !peer->Handle) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Exceptions cannot unwind through user32's frames. The error box waits
    // until the message has returned: shown now, its modal loop would run
    // inside a message the system is waiting on (a paint, a font query).
    try {
        return peer->HandleMessage(message, wParam, lParam);
    } catch (...) {
        peer->DeferCurrentException();
    }
    return 0;
}

// One class for the process's forms, named by its application.
void RegisterFormClass(const TApplication::TPeer& application) {
    static const bool registered = [&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = FormProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        if (!application.IconName.empty()) {
            windowClass.hIcon = LoadIconW(windowClass.hInstance, application.IconName.c_str());
        }
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = application.FormClassName.c_str();
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) {
        throw std::runtime_error("cannot register the form's window class");
    }
}

// The outer frame around a client area of the given size in layout pixels.
SIZE FrameSize(const TForm::TPeer& form, int clientWidth, int clientHeight) {
    RECT frame{0, 0, form.Scale(clientWidth), form.Scale(clientHeight)};
    AdjustWindowRectEx(&frame, FormStyle, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

int ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

TForm* FormOfWindow(HWND window) {
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != FormProcedure) {
        return nullptr;
    }
    auto* peer = reinterpret_cast<TForm::TPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return peer ? &peer->Form : nullptr;
}

TForm::TPeer::~TPeer() {
    if (Handle) {
        DestroyWindow(Handle);
    }
    for (const auto* fonts : {&Fonts, &LayoutFonts}) {
        for (const auto& [key, font] : *fonts) {
            DeleteObject(font);
        }
    }
}

namespace {

using TFontCache = std::map<std::pair<std::string, int>, HFONT>;

// A negative height asks for the character height, not the cell height.
HFONT CreateFace(int pixelHeight, const std::wstring& face, BYTE quality) {
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality,
                       DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// Whether the face GDI selects for the font carries bitmaps drawn for this height.
bool HasBitmapStrike(HFONT font, int pixelHeight) {
    constexpr DWORD Eblc = 'E' | 'B' << 8 | 'L' << 16 | 'C' << 24; // as GetFontData takes a tag
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    std::vector<BYTE> table;
    const DWORD size = GetFontData(dc, Eblc, 0, nullptr, 0);
    if (size != GDI_ERROR && size >= 8) {
        table.resize(size);
        if (GetFontData(dc, Eblc, 0, table.data(), size) != size) {
            table.clear();
        }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return widgets::HasBitmapStrike(table, pixelHeight);
}

// At a height the face has bitmaps for, the text is drawn from them, as
// Windows draws 宋体 at 12 pixels: smoothing the outlines instead greys
// the thin strokes away (a "$" reads as "S"). At other heights, smoothed.
HFONT CachedFont(TFontCache& fonts, const TFont& font, int pixelHeight, const std::wstring& face) {
    const auto key = std::make_pair(font.Name, font.PixelHeight);
    if (const auto found = fonts.find(key); found != fonts.end()) {
        return found->second;
    }
    HFONT created = CreateFace(pixelHeight, face, DEFAULT_QUALITY);
    if (created && HasBitmapStrike(created, pixelHeight)) {
        DeleteObject(created);
        created = CreateFace(pixelHeight, face, NONANTIALIASED_QUALITY);
    }
    if (!created) {
        throw std::runtime_error("cannot create the font " + font.Name);
    }
    fonts.emplace(key, created);
    return created;
}

} // namespace

HFONT TForm::TPeer::FontFor(const TFont& font) {
    return CachedFont(Fonts, font, Scale(font.PixelHeight),
                      Form.Application().Peer().FaceFor(font.Name));
}

HFONT TForm::TPeer::LayoutFontFor(const TFont& font) {
    if (Dpi == 96) {
        return FontFor(font);
    }
    return CachedFont(LayoutFonts, font, font.PixelHeight,
                      Form.Application().Peer().FaceFor(font.Name));
}

void TForm::TPeer::DeferCurrentException() noexcept {
    if (!DeferredFailure) {
        DeferredFailure = std::current_exception();
        PostMessageW(Handle, WM_SHOWFAILURE, 0, 0);
    }
}

void TForm::TPeer::ShowDeferredFailure() noexcept {
    if (!DeferredFailure) {
        return;
    }
    try {
        std::rethrow_exception(std::exchange(DeferredFailure, nullptr));
    } catch (...) {
        Form.Application().HandleCurrentException();
    }
}

LRESULT TForm::TPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SHOWFAILURE:
        ShowDeferredFailure();
        return 0;
    case WM_COMMAND:
        if (lParam) {
            const HWND source = reinterpret_cast<HWND>(lParam);
            for (const auto& control : Form.Controls()) {
                if (control->Peer().Handle != source) {
                    continue;
                }
                auto* button = dynamic_cast<TButton*>(control.get());
                auto* combo = dynamic_cast<TComboBox*>(control.get());
                if (button && HIWORD(wParam) == BN_CLICKED) {
                    Form.Application().RunHandler(button->OnClick);
                } else if (combo) {
                    OnListNotification(*combo, HIWORD(wParam));
                }
                return 0;
            }
        }
        return 0; // Escape's IDCANCEL names no control: nothing happens
    case WM_COMMITLIST:
        for (const auto& control : Form.Controls()) {
            auto* combo = dynamic_cast<TComboBox*>(control.get());
            if (combo && combo->Peer().Handle == reinterpret_cast<HWND>(lParam)) {
                CommitList(*combo);
            }
        }
        return 0;
    case DM_GETDEFID:
        // Enter outside a button goes to the form's default button.
        if (const TButton* button = Form.DefaultButton()) {
            return MAKELRESULT(GetDlgCtrlID(button->Peer().Handle), DC_HASDEFID);
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        // A label is about to paint: never over another control. The colours
        // stay the system's.
        ExcludeNeighbours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case WM_GETFONT:
        // Plain windows keep no font of their own; the form answers with its.
        return Font.Name.empty() ? 0 : reinterpret_cast<LRESULT>(FontFor(Font));
    case WM_ACTIVATE:
        // Give the focus back to the control that had it, as dialogs do.
        if (LOWORD(wParam) == WA_INACTIVE) {
            FocusBeforeDeactivation = GetFocus();
        } else if (FocusBeforeDeactivation && IsChild(Handle, FocusBeforeDeactivation)) {
            SetFocus(FocusBeforeDeactivation);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // An owned window would shrink to a bar on the desktop: the owner,
        // the task bar's entry, is minimised instead, and hides the form.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            if (const HWND owner = GetWindow(Handle, GW_OWNER)) {
                ShowWindow(owner, SW_MINIMIZE);
                return 0;
            }
        }
        break;
    case WM_DESTROY:
        if (Form.Application().MainForm() == &Form) {
            PostQuitMessage(0);
        }
        Handle = nullptr;
        return 0;
    }
    return DefWindowProcW(Handle, message, wParam, lParam);
}

// The list's change event runs once for each choice the user commits: a row
// picked from the open list (the same row again included, as a pick), a row
// the open list closes on (Wine commits a hovered row on Enter, Escape or
// Tab with no CBN_SELCHANGE), and each step of the arrow keys on the closed
// list. Selection changes while the list is open are previews, not choices.
void TForm::TPeer::OnListNotification(TComboBox& list, WORD code) {
    TControl::TPeer::TListState& state = list.Peer().List;
    switch (code) {
    case CBN_DROPDOWN:
        state.Dropped = true;
        break;
    case CBN_SELENDOK:
        state.Picked = true;
        if (!state.Dropped && !state.CommitPending) {
            CommitList(list);
        }
        break;
    case CBN_SELCHANGE:
        if (!state.Dropped && !state.CommitPending) {
            CommitList(list);
        }
        break;
    case CBN_CLOSEUP:
        state.Dropped = false;
        state.CommitPending = true;
        PostMessageW(Handle, WM_COMMITLIST, 0, reinterpret_cast<LPARAM>(list.Peer().Handle));
        break;
    default:
        break;
    }
}

void TForm::TPeer::CommitList(TComboBox& list) {
    TControl::TPeer::TListState& state = list.Peer().List;
    const int index = list.ItemIndex();
    const bool changed = index != state.CommittedIndex || state.Picked;
    state = {index, state.Dropped, false, false};
    if (changed) {
        Form.Application().RunHandler(list.OnChange);
    }
}

TForm::TForm(TApplication& application, const TFormDesign& design)
    : application_(application), peer_(std::make_unique<TPeer>(*this)) {
    const std::wstring& className = application.Peer().FormClassName;
    RegisterFormClass(application.Peer());
    peer_->Dpi = ScreenDpi();
    const SIZE frame = FrameSize(*peer_, design.ClientWidth, design.ClientHeight);
    // Owned by the application's window, which stands for it in the task bar.
    const HWND window =
        CreateWindowExW(0, className.c_str(), ToWide(design.Caption).c_str(), FormStyle,
                        design.Left, design.Top, frame.cx, frame.cy, application.Peer().Window,
                        nullptr, GetModuleHandleW(nullptr), peer_.get());
    if (!window) {
        throw std::runtime_error("cannot create the form's window");
    }
    peer_->Handle = window;
    SetFont(design.Font);
    peer_->ControlFont = design.ControlFont;
    CreateControls(design.Controls, design.ControlFont);
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
    SetWindowTextW(peer_->Handle, ToWide(caption).c_str());
}

std::string TForm::Caption() const {
    return WindowText(peer_->Handle);
}

void TForm::SetClientSize(int width, int height) {
    const SIZE frame = FrameSize(*peer_, width, height);
    SetWindowPos(peer_->Handle, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetPosition(int left, int top) {
    SetWindowPos(peer_->Handle, nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetFont(const TFont& font) {
    peer_->FontFor(font);
    peer_->Font = font;
}

TFont TForm::Font() const {
    return peer_->Font;
}

void TForm::Show() {
    if (const HWND owner = GetWindow(peer_->Handle, GW_OWNER); owner && !IsWindowVisible(owner)) {
        ShowWindow(owner, SW_SHOWNOACTIVATE);
    }
    ShowWindow(peer_->Handle, SW_SHOWNORMAL);
    UpdateWindow(peer_->Handle);
    if (firstTabStop_) {
        firstTabStop_->SetFocus();
    }
    ShowDefaultButton();
}

} // namespace widgets
