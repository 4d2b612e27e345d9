#include "widgets/Controls.h"

#include "widgets/Application.h"
#include "widgets/win32/EditBox.h"
#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace widgets {

namespace {

// Control IDs start clear of IDOK and IDCANCEL, which Enter and Escape send.
constexpr int FirstControlId = 100;

std::unique_ptr<TControl::TPeer> MakePeer(TForm& owner, const TLayoutRow& row,
                                          const wchar_t* windowClass, DWORD style,
                                          DWORD extendedStyle = 0) {
    TForm::TPeer& form = owner.Peer();
    if (row.TabOrder >= 0) {
        style |= WS_TABSTOP;
    }
    const int id = FirstControlId + static_cast<int>(owner.Controls().size());
    // Edges are scaled, not sizes, so that controls that meet in the layout
    // meet at any density.
    const int left = form.Scale(row.Bounds.Left);
    const int top = form.Scale(row.Bounds.Top);
    const int right = form.Scale(row.Bounds.Left + row.Bounds.Width);
    const int bottom = form.Scale(row.Bounds.Top + row.Bounds.Height);
    const HWND handle = CreateWindowExW(
        extendedStyle, windowClass, ToWide(row.Text).c_str(), WS_CHILD | WS_VISIBLE | style, left,
        top, right - left, bottom - top, form.Handle,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!handle) {
        throw std::runtime_error("cannot create the control " + std::string(row.Name));
    }
    // Made in the form's control font, so that a label is measured once, in
    // the font it shows.
    auto peer = std::make_unique<TControl::TPeer>();
    peer->Handle = handle;
    peer->Font = form.ControlFont;
    peer->LayoutLeft = row.Bounds.Left;
    Window::SetFont(handle, form.FontFor(form.ControlFont), false);
    return peer;
}

RECT RectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Resize(HWND window, int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsLabel(HWND window) {
    wchar_t className[8]{};
    GetClassNameW(window, className, 8);
    return std::wstring_view(className) == L"Static";
}

SIZE CaptionExtent(HWND label, HFONT font) {
    const std::wstring caption = ToWide(WindowText(label));
    const HDC dc = GetDC(label);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    return {size.cx, metrics.tmHeight};
}

// A label is exactly as large as its caption drawn in its font. Its edges are
// the layout's, scaled, where the caption measures as the layout's did; in a
// face that grows faster than the pixel density (Wine's substitute for the
// Song font draws Chinese 16 pixels wide at 15) the caption grows to the
// left, from the right edge it has in the layout's font, so that it still
// ends before the box it labels.
void FitToCaption(const TControl& label) {
    const HWND handle = label.Peer().Handle;
    TForm::TPeer& form = label.Owner().Peer();
    const SIZE shown = CaptionExtent(handle, Window::Font(handle));
    const int width = static_cast<int>(shown.cx);
    const int designedWidth =
        static_cast<int>(CaptionExtent(handle, form.LayoutFontFor(label.Font())).cx);
    const int layoutLeft = label.Peer().LayoutLeft;
    const int left = std::max(
        0, std::min(form.Scale(layoutLeft), form.Scale(layoutLeft + designedWidth) - width));
    const RECT current = RectInParent(handle);
    SetWindowPos(handle, nullptr, left, current.top, width, static_cast<int>(shown.cy),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The new caption was painted at the old size; paint it whole at the new one.
    InvalidateRect(handle, nullptr, TRUE);
}

} // namespace

// In a font wider than the layout's (Wine's substitute at 120 pixels per
// inch, say) a caption can reach the box beside it. The label then paints
// nothing where the box lies: the box stays on top, as in a dialog whose
// texts are painted under its controls, whichever of the two paints last.
// (Wine leaves a child window's region out of its painting, so the label is
// clipped where it paints rather than given a region.)
void ExcludeNeighbours(HDC dc, HWND label) {
    const RECT own = RectInParent(label);
    for (HWND sibling = GetWindow(label, GW_HWNDFIRST); sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT covered{};
        const RECT other = RectInParent(sibling);
        if (sibling != label && !IsLabel(sibling) && IsWindowVisible(sibling) &&
            IntersectRect(&covered, &own, &other)) {
            OffsetRect(&covered, -own.left, -own.top);
            ExcludeClipRect(dc, covered.left, covered.top, covered.right, covered.bottom);
        }
    }
}

TControl::TControl(TForm& owner, std::string_view name, std::unique_ptr<TPeer> peer)
    : owner_(owner), name_(name), peer_(std::move(peer)) {}

TControl::~TControl() = default;

TBounds TControl::BoundsRect() const {
    const RECT rect = RectInParent(peer_->Handle);
    const TForm::TPeer& form = owner_.Peer();
    const int left = form.Unscale(rect.left);
    const int top = form.Unscale(rect.top);
    return {left, top, form.Unscale(rect.right) - left, form.Unscale(rect.bottom) - top};
}

TFont TControl::Font() const {
    return peer_->Font;
}

void TControl::SetFont(const TFont& font) {
    if (font == peer_->Font) {
        return;
    }
    peer_->Font = font;
    Window::SetFont(peer_->Handle, owner_.Peer().FontFor(font), true);
    FitToContent();
}

bool TControl::Focused() const {
    return GetFocus() == peer_->Handle;
}

void TControl::SetFocus() {
    ::SetFocus(peer_->Handle);
}

TLabel::TLabel(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, L"STATIC", SS_LEFT | SS_NOPREFIX)) {
    FitToContent();
}

std::string TLabel::Caption() const {
    return WindowText(Peer().Handle);
}

void TLabel::SetCaption(std::string_view caption) {
    SetWindowTextW(Peer().Handle, ToWide(caption).c_str());
    FitToContent();
}

void TLabel::FitToContent() {
    FitToCaption(*this);
}

// Windows' accessibility proxies name an edit box or a list after the label
// just before it in z-order, which the form's tab order puts there.
void TLabel::SetNamedControl(TControl&) {}

TEdit::TEdit(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name,
               MakePeer(owner, row, EditBoxClass(), ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {}

std::string TEdit::Text() const {
    return WindowText(Peer().Handle);
}

void TEdit::SetText(std::string_view text) {
    SetWindowTextW(Peer().Handle, ToWide(text).c_str());
}

TButton::TButton(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, L"BUTTON", BS_PUSHBUTTON)),
      default_(row.Default) {}

std::string TButton::Caption() const {
    return WindowText(Peer().Handle);
}

// The notification a press sends, as the dialog manager sends it for Enter:
// BM_CLICK would move the focus to the button, out of the box being typed in.
void TButton::Click() {
    Button::NotifyClicked(Peer().Handle);
}

void TButton::SetDefaultLook(bool on) {
    if (Button::IsDefaultStyle(Peer().Handle) != on) {
        Button::SetStyle(Peer().Handle, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
}

TComboBox::TComboBox(TForm& owner, const TLayoutRow& row)
    : TControl(owner, row.Name, MakePeer(owner, row, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL)) {}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    const HWND handle = Peer().Handle;
    ComboBox::ResetContent(handle);
    for (const std::string& item : items) {
        ComboBox::AddString(handle, ToWide(item));
    }
    ComboBox::SetCurrentSelection(handle, -1);
    // The window's height is that of the open list: room for every row.
    const RECT closed = RectInParent(handle);
    const int rowHeight = ComboBox::ItemHeight(handle);
    const int listHeight =
        rowHeight * static_cast<int>(items.size()) + 2 * GetSystemMetrics(SM_CYEDGE);
    Resize(handle, closed.right - closed.left, closed.bottom - closed.top + listHeight);
}

std::vector<std::string> TComboBox::Items() const {
    const HWND handle = Peer().Handle;
    std::vector<std::string> items;
    for (int row = 0; row < ComboBox::Count(handle); ++row) {
        items.push_back(FromWide(ComboBox::Text(handle, row)));
    }
    return items;
}

int TComboBox::ItemIndex() const {
    return ComboBox::CurrentSelection(Peer().Handle);
}

} // namespace widgets
