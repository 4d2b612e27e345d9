#include "widgets/win32/EditBox.h"

#include "widgets/Form.h"
#include "widgets/win32/AccessibleEditBox.h"
#include "widgets/win32/Peers.h"
#include "widgets/win32/SystemFunction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <uxtheme.h>
#include <vector>
#include <vssym32.h>
#include <windowsx.h>

namespace widgets {

namespace {

constexpr wchar_t ClassName[] = L"TessolvaEditBox";

// The context menu's commands are the messages they send, as the system's
// box numbers them; Select All has no message of its own and takes EM_SETSEL's.
constexpr UINT SelectAllCommand = EM_SETSEL;

constexpr UINT_PTR DragScrollTimer = 1;
constexpr UINT DragScrollInterval = 100; // milliseconds a step

// Text is measured in runs of this many units, so that finding what lies in
// view costs the view's length, whatever the text's.
constexpr size_t MeasureRun = 256;

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Words are what lies between blanks, as the system's box breaks them.
bool IsBlank(wchar_t unit) {
    return unit == L' ' || unit == L'\t';
}

bool Held(int key) {
    return GetKeyState(key) < 0;
}

// Where each of count units of text ends, measured from the first one's left edge.
void MeasureEnds(HDC dc, const wchar_t* text, size_t count, std::vector<int>& ends) {
    ends.assign(count, 0);
    SIZE size{};
    GetTextExtentExPointW(dc, text, static_cast<int>(count), 0, nullptr, ends.data(), &size);
}

// A device context of a window with a font selected, for measuring.
class TMeasuringDc {
public:
    TMeasuringDc(HWND window, HFONT font)
        : window_(window), dc_(GetDC(window)),
          previous_(
              SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT))) {}
    ~TMeasuringDc() {
        SelectObject(dc_, previous_);
        ReleaseDC(window_, dc_);
    }
    TMeasuringDc(const TMeasuringDc&) = delete;
    TMeasuringDc& operator=(const TMeasuringDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_;
};

class TClipboard {
public:
    explicit TClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~TClipboard() {
        if (open_) {
            CloseClipboard();
        }
    }
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    bool Open() const { return open_; }

private:
    bool open_;
};

// The clipboard's text up to its first line end or NUL, as a one-line box
// takes it; none when it holds no text.
std::optional<std::wstring> ClipboardLine(HWND owner) {
    const TClipboard clipboard(owner);
    const HANDLE data = clipboard.Open() ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* units = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (!units) {
        return std::nullopt;
    }
    const std::wstring_view all(units, GlobalSize(data) / sizeof(wchar_t));
    constexpr std::wstring_view lineEnds(L"\r\n\0", 3);
    std::optional<std::wstring> line;
    try {
        line.emplace(all.substr(0, all.find_first_of(lineEnds)));
    } catch (...) {
        GlobalUnlock(data);
        throw;
    }
    GlobalUnlock(data);
    return line;
}

void PutOnClipboard(HWND owner, std::wstring_view text) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* units = memory ? static_cast<wchar_t*>(GlobalLock(memory)) : nullptr;
    if (!units) {
        GlobalFree(memory);
        throw std::bad_alloc();
    }
    std::memcpy(units, text.data(), text.size() * sizeof(wchar_t));
    units[text.size()] = L'\0';
    GlobalUnlock(memory);
    const TClipboard clipboard(owner);
    if (!clipboard.Open() || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        throw std::runtime_error("cannot put the text on the clipboard");
    }
}

// The text area of the system's edit box of this size and font, asked of an
// empty one: its margins follow from the font by rules that differ between
// Windows versions and Wine, and the text must sit where the system puts it.
RECT SystemTextArea(HWND box, HFONT font) {
    RECT client{};
    GetClientRect(box, &client);
    RECT frame{};
    GetWindowRect(box, &frame);
    const HWND probe =
        CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, L"EDIT", L"",
                        WS_CHILD | ES_LEFT | ES_AUTOHSCROLL, 0, 0, frame.right - frame.left,
                        frame.bottom - frame.top, box, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!probe) {
        return client;
    }
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    RECT area = client;
    SendMessageW(probe, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    DestroyWindow(probe);
    return area;
}

int CaretWidth() {
    DWORD width = 1;
    SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
    return static_cast<int>(std::max<DWORD>(width, 1));
}

// The visual style's edit box frame, which the system's box draws over its
// client edge where a style is in use.
class TEditTheme {
public:
    TEditTheme() = default;
    ~TEditTheme() { Close(); }
    TEditTheme(const TEditTheme&) = delete;
    TEditTheme& operator=(const TEditTheme&) = delete;

    void Open(HWND window) {
        static const auto open =
            SystemFunction<HTHEME(WINAPI*)(HWND, LPCWSTR)>(L"uxtheme.dll", "OpenThemeData");
        Close();
        theme_ = open ? open(window, L"Edit") : nullptr;
    }

    bool InUse() const { return theme_ != nullptr; }

    // The frame of the window as it stands, in the window's own coordinates.
    void DrawFrame(HWND window, HDC dc, int state) const {
        static const auto partlyTransparent = SystemFunction<BOOL(WINAPI*)(HTHEME, int, int)>(
            L"uxtheme.dll", "IsThemeBackgroundPartiallyTransparent");
        static const auto drawParent = SystemFunction<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>(
            L"uxtheme.dll", "DrawThemeParentBackground");
        static const auto draw =
            SystemFunction<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>(
                L"uxtheme.dll", "DrawThemeBackground");
        RECT frame{};
        GetWindowRect(window, &frame);
        OffsetRect(&frame, -frame.left, -frame.top);
        if (partlyTransparent && drawParent && partlyTransparent(theme_, EP_EDITTEXT, state)) {
            drawParent(window, dc, &frame);
        }
        if (draw) {
            draw(theme_, dc, EP_EDITTEXT, state, &frame, nullptr);
        }
    }

private:
    void Close() {
        static const auto close =
            SystemFunction<HRESULT(WINAPI*)(HTHEME)>(L"uxtheme.dll", "CloseThemeData");
        if (theme_ && close) {
            close(theme_);
        }
        theme_ = nullptr;
    }

    HTHEME theme_ = nullptr;
};

// One box's text, selection and view.
class TEditBox {
public:
    TEditBox(HWND window, const wchar_t* text) : window_(window), text_(text ? text : L"") {}

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct TState {
        std::wstring Text;
        size_t Anchor = 0;
        size_t Caret = 0;
    };

    size_t SelectionStart() const { return std::min(anchor_, caret_); }
    size_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    bool Focused() const { return GetFocus() == window_; }
    int AreaWidth() const { return area_.right - area_.left; }

    size_t Before(size_t index) const;
    size_t After(size_t index) const;
    size_t OnBoundary(size_t index) const;
    size_t WordStartBefore(size_t index) const;
    size_t NextWordStart(size_t index) const;
    std::pair<size_t, size_t> WordAt(size_t index) const;

    std::vector<int> EndsInView(HDC dc) const;
    static int XInView(const std::vector<int>& ends, size_t offset);
    size_t StartFitting(size_t index, int room) const;
    size_t IndexAt(int x) const;

    void Relayout();
    void ScrollToCaret();
    void PlaceCaret();
    void Refresh();
    void Paint();
    void PaintFrame(HRGN region);
    void RedrawFrame() const;
    void DrawRun(HDC dc, const std::vector<int>& ends, size_t from, size_t to, bool selected) const;

    void Select(size_t anchor, size_t caret);
    void MoveCaret(size_t caret, bool extend) { Select(extend ? anchor_ : caret, caret); }
    void Replace(size_t from, size_t to, std::wstring_view with);
    void SetText(std::wstring text);
    bool Undo();
    void Erase(bool backward);
    void Copy() const;
    void Cut();
    void Paste();
    void Clear();
    void Notify(WORD code) const;
    void TextChanged();

    bool OnKey(WPARAM key);
    void OnCharacter(wchar_t unit);
    void OnButtonDown(int x);
    void OnDrag(int x);
    void EndDrag();
    void ShowContextMenu(POINT screen);
    LRESULT OnGetSelection(WPARAM start, LPARAM end) const;
    LRESULT OnSetSelection(WPARAM start, LPARAM end);
    LRESULT OnGetText(WPARAM room, LPARAM buffer) const;

    HWND window_;
    TEditTheme theme_;
    std::wstring text_;
    size_t anchor_ = 0; // the selection runs from the anchor to the caret
    size_t caret_ = 0;
    size_t first_ = 0; // the first unit in view
    HFONT font_ = nullptr;
    RECT area_{}; // where the text is drawn, in client coordinates
    int lineHeight_ = 0;
    std::optional<TState> undo_;
    // Edits in a row, each where the last left the caret, are undone at
    // once, as long as none erases after one inserted.
    bool editing_ = false;
    bool inserted_ = false;  // in the edits since Undo's state was kept
    size_t lastEditEnd_ = 0; // the caret after the last edit
    bool dragging_ = false;
    int dragStep_ = 0; // -1 or 1 while a drag is past the left or right edge
};

size_t TEditBox::Before(size_t index) const {
    if (index == 0) {
        return 0;
    }
    --index;
    return index > 0 && IsLowSurrogate(text_[index]) && IsHighSurrogate(text_[index - 1])
               ? index - 1
               : index;
}

size_t TEditBox::After(size_t index) const {
    if (index >= text_.size()) {
        return text_.size();
    }
    ++index;
    return index < text_.size() && IsLowSurrogate(text_[index]) && IsHighSurrogate(text_[index - 1])
               ? index + 1
               : index;
}

// The index itself, or the start of the pair of surrogates it splits.
size_t TEditBox::OnBoundary(size_t index) const {
    index = std::min(index, text_.size());
    return index > 0 && index < text_.size() && IsLowSurrogate(text_[index]) &&
                   IsHighSurrogate(text_[index - 1])
               ? index - 1
               : index;
}

size_t TEditBox::WordStartBefore(size_t index) const {
    while (index > 0 && IsBlank(text_[index - 1])) {
        --index;
    }
    while (index > 0 && !IsBlank(text_[index - 1])) {
        --index;
    }
    return index;
}

size_t TEditBox::NextWordStart(size_t index) const {
    while (index < text_.size() && !IsBlank(text_[index])) {
        ++index;
    }
    while (index < text_.size() && IsBlank(text_[index])) {
        ++index;
    }
    return index;
}

// The word at the index, or the run of blanks it lies in.
std::pair<size_t, size_t> TEditBox::WordAt(size_t index) const {
    if (text_.empty()) {
        return {0, 0};
    }
    index = std::min(index, text_.size() - 1);
    const bool blank = IsBlank(text_[index]);
    size_t start = index;
    while (start > 0 && IsBlank(text_[start - 1]) == blank) {
        --start;
    }
    size_t end = index;
    while (end < text_.size() && IsBlank(text_[end]) == blank) {
        ++end;
    }
    return {start, end};
}

// Where each unit from the first in view ends, up to the first that ends
// past the area's right edge, or the text's end.
std::vector<int> TEditBox::EndsInView(HDC dc) const {
    std::vector<int> ends;
    std::vector<int> run;
    int reached = 0;
    for (size_t at = first_; at < text_.size() && reached <= AreaWidth();) {
        size_t count = std::min(MeasureRun, text_.size() - at);
        if (at + count < text_.size() && IsLowSurrogate(text_[at + count])) {
            ++count; // a pair is measured whole
        }
        MeasureEnds(dc, text_.data() + at, count, run);
        for (const int end : run) {
            ends.push_back(reached + end);
        }
        reached = ends.back();
        at += count;
    }
    return ends;
}

int TEditBox::XInView(const std::vector<int>& ends, size_t offset) {
    return offset == 0 ? 0 : ends[std::min(offset, ends.size()) - 1];
}

// The earliest start from which the text up to the index is at most room
// pixels wide, measured backwards a run at a time.
size_t TEditBox::StartFitting(size_t index, int room) const {
    const TMeasuringDc dc(window_, font_);
    std::vector<int> ends;
    size_t chosen = index;
    int behind = 0; // the width from the run's end to the index
    for (size_t end = index; end > 0;) {
        size_t start = end > MeasureRun ? end - MeasureRun : 0;
        start = OnBoundary(start);
        if (start == end) {
            start = Before(end);
        }
        MeasureEnds(dc.Get(), text_.data() + start, end - start, ends);
        const int total = ends.back();
        for (size_t candidate = end; candidate-- > start;) {
            if (OnBoundary(candidate) != candidate) {
                continue;
            }
            const int before = candidate == start ? 0 : ends[candidate - start - 1];
            if (behind + total - before > room) {
                return chosen;
            }
            chosen = candidate;
        }
        behind += total;
        end = start;
    }
    return chosen;
}

// The boundary nearest to a point of the client area, among those in view.
size_t TEditBox::IndexAt(int x) const {
    const int offset = x - area_.left;
    if (offset <= 0) {
        return first_;
    }
    const TMeasuringDc dc(window_, font_);
    const std::vector<int> ends = EndsInView(dc.Get());
    int left = 0;
    for (size_t index = first_; index - first_ < ends.size();) {
        const size_t next = After(index);
        const int right = ends[next - first_ - 1];
        if (offset < (left + right + 1) / 2) {
            return index;
        }
        left = right;
        index = next;
    }
    return first_ + ends.size();
}

void TEditBox::Relayout() {
    area_ = SystemTextArea(window_, font_);
    const TMeasuringDc dc(window_, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    lineHeight_ = metrics.tmHeight;
    if (Focused()) {
        CreateCaret(window_, nullptr, CaretWidth(), lineHeight_);
        ShowCaret(window_);
    }
    Refresh();
}

// A caret past either edge brings the view along, a third of its width
// beyond it, as the system's box jumps, but never so far to the right that
// the text's end leaves the right edge.
void TEditBox::ScrollToCaret() {
    first_ = OnBoundary(first_);
    const int width = AreaWidth();
    if (caret_ < first_) {
        first_ = StartFitting(caret_, width / 3);
        return;
    }
    const TMeasuringDc dc(window_, font_);
    const std::vector<int> ends = EndsInView(dc.Get());
    const size_t offset = caret_ - first_;
    if (offset > ends.size() || XInView(ends, offset) > width) {
        first_ =
            std::min(StartFitting(caret_, width - width / 3), StartFitting(text_.size(), width));
    }
}

void TEditBox::PlaceCaret() {
    if (!Focused()) {
        return;
    }
    const TMeasuringDc dc(window_, font_);
    const std::vector<int> ends = EndsInView(dc.Get());
    SetCaretPos(area_.left + XInView(ends, caret_ - first_), area_.top);
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window_, OBJID_CARET, CHILDID_SELF);
}

void TEditBox::Refresh() {
    ScrollToCaret();
    InvalidateRect(window_, nullptr, FALSE);
    PlaceCaret();
}

void TEditBox::Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window_, &paint);
    // The parent may choose the colours, as for the system's box.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window_), WM_CTLCOLOREDIT,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window_)));
    if (!brush) {
        brush = GetSysColorBrush(COLOR_WINDOW);
    }
    if (!IsWindowEnabled(window_)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT client{};
    GetClientRect(window_, &client);
    FillRect(dc, &client, brush);
    const HGDIOBJ previous =
        SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
    IntersectClipRect(dc, area_.left, area_.top, area_.right, area_.bottom);
    const std::vector<int> ends = EndsInView(dc);
    const size_t last = first_ + ends.size();
    const bool shown = Focused() && HasSelection();
    const size_t from = shown ? std::clamp(SelectionStart(), first_, last) : last;
    const size_t to = shown ? std::clamp(SelectionEnd(), first_, last) : last;
    DrawRun(dc, ends, first_, from, false);
    DrawRun(dc, ends, from, to, true);
    DrawRun(dc, ends, to, last, false);
    SelectObject(dc, previous);
    EndPaint(window_, &paint);
}

// The style's frame on the client edge, and whatever else of the frame the
// system paints, left to it.
void TEditBox::PaintFrame(HRGN region) {
    const auto extended = static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE));
    if (!theme_.InUse() || !(extended & WS_EX_CLIENTEDGE)) {
        DefWindowProcW(window_, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
        return;
    }
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);
    const HRGN inside = CreateRectRgn(frame.left + edgeX, frame.top + edgeY, frame.right - edgeX,
                                      frame.bottom - edgeY);
    const bool whole = region == reinterpret_cast<HRGN>(1);
    if (!whole) {
        CombineRgn(inside, inside, region, RGN_AND);
    }
    const HDC dc =
        whole ? GetWindowDC(window_) : GetDCEx(window_, region, DCX_WINDOW | DCX_INTERSECTRGN);
    const int state = !IsWindowEnabled(window_) ? ETS_DISABLED
                      : Focused()               ? ETS_FOCUSED
                                                : ETS_NORMAL;
    theme_.DrawFrame(window_, dc, state);
    ReleaseDC(window_, dc);
    DefWindowProcW(window_, WM_NCPAINT, reinterpret_cast<WPARAM>(inside), 0);
    DeleteObject(inside);
}

// The style draws a focused or disabled box's frame apart.
void TEditBox::RedrawFrame() const {
    if (theme_.InUse()) {
        RedrawWindow(window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
}

void TEditBox::DrawRun(HDC dc, const std::vector<int>& ends, size_t from, size_t to,
                       bool selected) const {
    if (from >= to) {
        return;
    }
    const int left = area_.left + XInView(ends, from - first_);
    const RECT cell{left, area_.top, area_.left + XInView(ends, to - first_),
                    area_.top + lineHeight_};
    const COLORREF text = selected ? SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT)) : 0;
    const COLORREF back = selected ? SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT)) : 0;
    // Each character where it was measured, so that the caret and the mouse
    // meet the glyphs: Wine places some letters a pixel apart otherwise.
    std::vector<INT> advances(to - from);
    for (size_t index = from; index < to; ++index) {
        advances[index - from] = XInView(ends, index + 1 - first_) - XInView(ends, index - first_);
    }
    ExtTextOutW(dc, left, area_.top, selected ? ETO_OPAQUE : 0, &cell, text_.data() + from,
                static_cast<UINT>(to - from), advances.data());
    if (selected) {
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    }
}

void TEditBox::Select(size_t anchor, size_t caret) {
    anchor_ = OnBoundary(anchor);
    caret_ = OnBoundary(caret);
    editing_ = false;
    Refresh();
}

void TEditBox::Notify(WORD code) const {
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), code),
                 reinterpret_cast<LPARAM>(window_));
}

void TEditBox::TextChanged() {
    first_ = std::min(first_, text_.size());
    Notify(EN_UPDATE);
    Refresh();
    Notify(EN_CHANGE);
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

// One replacement, in time linear in the text's length. It keeps the text
// as it was for Undo, unless it continues the edits before it, as the
// system's box does: a paste over a selection, or after Delete, is undone
// with what it replaced.
void TEditBox::Replace(size_t from, size_t to, std::wstring_view with) {
    if (from == to && with.empty()) {
        return;
    }
    const bool adjoins = editing_ && undo_ && (from == lastEditEnd_ || to == lastEditEnd_);
    const bool continues = adjoins && !(to > from && inserted_);
    std::optional<TState> before;
    if (!continues) {
        before = TState{text_, anchor_, caret_};
    }
    text_.replace(from, to - from, with);
    if (before) {
        undo_ = std::move(before);
        inserted_ = false;
    }
    inserted_ = inserted_ || !with.empty();
    anchor_ = caret_ = from + with.size();
    editing_ = true;
    lastEditEnd_ = caret_;
    TextChanged();
}

void TEditBox::SetText(std::wstring text) {
    text_ = std::move(text);
    anchor_ = caret_ = first_ = 0;
    undo_.reset();
    editing_ = false;
    TextChanged();
}

// As the system's box, Undo undoes the last edit, and Undo again redoes it.
bool TEditBox::Undo() {
    if (!undo_) {
        return false;
    }
    std::swap(text_, undo_->Text);
    std::swap(anchor_, undo_->Anchor);
    std::swap(caret_, undo_->Caret);
    editing_ = false;
    TextChanged();
    return true;
}

void TEditBox::Erase(bool backward) {
    if (HasSelection()) {
        Replace(SelectionStart(), SelectionEnd(), {});
    } else if (backward && caret_ > 0) {
        Replace(Before(caret_), caret_, {});
    } else if (!backward && caret_ < text_.size()) {
        Replace(caret_, After(caret_), {});
    }
}

void TEditBox::Copy() const {
    if (HasSelection()) {
        PutOnClipboard(window_, std::wstring_view(text_).substr(SelectionStart(),
                                                                SelectionEnd() - SelectionStart()));
    }
}

void TEditBox::Cut() {
    Copy();
    Clear();
}

void TEditBox::Paste() {
    if (const std::optional<std::wstring> line = ClipboardLine(window_)) {
        Replace(SelectionStart(), SelectionEnd(), *line);
    }
}

void TEditBox::Clear() {
    if (HasSelection()) {
        Replace(SelectionStart(), SelectionEnd(), {});
    }
}

// Whether the key was the box's.
bool TEditBox::OnKey(WPARAM key) {
    const bool shift = Held(VK_SHIFT);
    const bool control = Held(VK_CONTROL);
    switch (key) {
    case VK_LEFT:
        MoveCaret(control ? WordStartBefore(caret_) : Before(caret_), shift);
        return true;
    case VK_RIGHT:
        MoveCaret(control ? NextWordStart(caret_) : After(caret_), shift);
        return true;
    case VK_HOME:
        MoveCaret(0, shift);
        return true;
    case VK_END:
        MoveCaret(text_.size(), shift);
        return true;
    case VK_DELETE:
        if (shift) {
            Cut();
        } else {
            Erase(false);
        }
        return true;
    case VK_INSERT:
        if (control) {
            Copy();
        } else if (shift) {
            Paste();
        }
        return true;
    case VK_APPS:
        ShowContextMenu({-1, -1});
        return true;
    case VK_F10:
        if (shift) {
            ShowContextMenu({-1, -1});
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Control characters come from Ctrl with a letter; the others are typed.
void TEditBox::OnCharacter(wchar_t unit) {
    switch (unit) {
    case L'\b':
        Erase(true);
        return;
    case 0x01: // Ctrl+A
        Select(0, text_.size());
        return;
    case 0x03: // Ctrl+C
        Copy();
        return;
    case 0x16: // Ctrl+V
        Paste();
        return;
    case 0x18: // Ctrl+X
        Cut();
        return;
    case 0x1A: // Ctrl+Z
        Undo();
        return;
    default:
        if (unit >= L' ' && unit != 0x7F) {
            Replace(SelectionStart(), SelectionEnd(), std::wstring_view(&unit, 1));
        }
    }
}

void TEditBox::OnButtonDown(int x) {
    if (!Focused()) {
        SetFocus(window_);
    }
    dragging_ = true;
    SetCapture(window_);
    MoveCaret(IndexAt(x), Held(VK_SHIFT));
}

// Past an edge the view scrolls a step at a time, as long as the pointer stays there.
void TEditBox::OnDrag(int x) {
    if (!dragging_) {
        return;
    }
    const int step = x < area_.left ? -1 : x >= area_.right ? 1 : 0;
    if (step != dragStep_) {
        dragStep_ = step;
        if (step) {
            SetTimer(window_, DragScrollTimer, DragScrollInterval, nullptr);
        } else {
            KillTimer(window_, DragScrollTimer);
        }
    }
    if (!step) {
        MoveCaret(IndexAt(x), true);
    }
}

void TEditBox::EndDrag() {
    dragging_ = false;
    dragStep_ = 0;
    KillTimer(window_, DragScrollTimer);
}

// Its commands are enabled as the system's box enables them.
void TEditBox::ShowContextMenu(POINT screen) {
    if (!Focused()) {
        SetFocus(window_);
    }
    if (screen.x == -1 && screen.y == -1) { // from the keyboard: at the box's middle
        RECT client{};
        GetClientRect(window_, &client);
        screen = {client.right / 2, client.bottom / 2};
        ClientToScreen(window_, &screen);
    }
    const struct {
        UINT command;
        const wchar_t* caption;
        bool enabled;
    } items[] = {
        {WM_UNDO, L"撤消(&U)", undo_.has_value()},
        {0, nullptr, false},
        {WM_CUT, L"剪切(&T)", HasSelection()},
        {WM_COPY, L"复制(&C)", HasSelection()},
        {WM_PASTE, L"粘贴(&P)", IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE},
        {WM_CLEAR, L"删除(&D)", HasSelection()},
        {0, nullptr, false},
        {SelectAllCommand, L"全选(&A)", SelectionStart() != 0 || SelectionEnd() != text_.size()},
    };
    const HMENU menu = CreatePopupMenu();
    if (!menu) {
        throw std::runtime_error("cannot make the edit box's menu");
    }
    for (const auto& item : items) {
        const UINT flags =
            !item.command ? MF_SEPARATOR : MF_STRING | (item.enabled ? 0 : MF_GRAYED);
        AppendMenuW(menu, flags, item.command, item.caption);
    }
    const auto command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                       screen.x, screen.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (command == SelectAllCommand) {
        Select(0, text_.size());
    } else if (command) {
        SendMessageW(window_, command, 0, 0);
    }
}

// Positions beyond 65,535 fit only the pointers, as in the system's box.
LRESULT TEditBox::OnGetSelection(WPARAM start, LPARAM end) const {
    if (start) {
        *reinterpret_cast<DWORD*>(start) = static_cast<DWORD>(SelectionStart());
    }
    if (end) {
        *reinterpret_cast<DWORD*>(end) = static_cast<DWORD>(SelectionEnd());
    }
    if (SelectionEnd() > 0xFFFF) {
        return -1;
    }
    return MAKELRESULT(SelectionStart(), SelectionEnd());
}

// A start of -1 takes the selection away; an end of -1 is the text's end.
LRESULT TEditBox::OnSetSelection(WPARAM start, LPARAM end) {
    const auto from = static_cast<INT>(start);
    const auto to = static_cast<INT>(end);
    if (from < 0) {
        Select(caret_, caret_);
    } else {
        const size_t last = text_.size();
        Select(std::min(static_cast<size_t>(from), last),
               to < 0 ? last : std::min(static_cast<size_t>(to), last));
    }
    return 0;
}

LRESULT TEditBox::OnGetText(WPARAM room, LPARAM buffer) const {
    if (room == 0 || !buffer) {
        return 0;
    }
    auto* units = reinterpret_cast<wchar_t*>(buffer);
    const size_t count = std::min(text_.size(), static_cast<size_t>(room) - 1);
    std::memcpy(units, text_.data(), count * sizeof(wchar_t));
    units[count] = L'\0';
    return static_cast<LRESULT>(count);
}

LRESULT TEditBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_SETTEXT:
        SetText(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return TRUE;
    case WM_GETTEXT:
        return OnGetText(wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text_.size());
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        Relayout();
        if (LOWORD(lParam)) {
            UpdateWindow(window_);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        Relayout();
        return 0;
    case EM_GETSEL:
        return OnGetSelection(wParam, lParam);
    case EM_SETSEL:
        return OnSetSelection(wParam, lParam);
    case EM_SCROLLCARET:
        Refresh();
        return TRUE;
    case EM_REPLACESEL:
        Replace(SelectionStart(), SelectionEnd(),
                lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        if (!wParam) {
            undo_.reset(); // asked to be no step of Undo's
        }
        return 0;
    case EM_GETRECT:
        if (lParam) {
            *reinterpret_cast<RECT*>(lParam) = area_;
        }
        return 0;
    case EM_SETLIMITTEXT: // the buffer has no limit but memory's
        return 0;
    case EM_GETLIMITTEXT:
        return 0x7FFFFFFE;
    case EM_CANUNDO:
        return undo_.has_value();
    case EM_EMPTYUNDOBUFFER:
        undo_.reset();
        return 0;
    case EM_UNDO:
    case WM_UNDO:
        return Undo();
    case WM_CUT:
        Cut();
        return 0;
    case WM_COPY:
        Copy();
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case WM_CLEAR:
        Clear();
        return 0;
    case WM_CHAR:
        OnCharacter(static_cast<wchar_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (OnKey(wParam)) {
            return 0;
        }
        break;
    case WM_SYSKEYDOWN: // F10 is a system key; with Alt, no key is the box's
        if (wParam == VK_F10 && OnKey(wParam)) {
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_APPS) {
            return 0; // the menu opened on the key's press
        }
        break;
    case WM_CONTEXTMENU:
        ShowContextMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK: {
        const auto [start, end] = WordAt(IndexAt(GET_X_LPARAM(lParam)));
        Select(start, end);
        return 0;
    }
    case WM_MOUSEMOVE:
        OnDrag(GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            EndDrag();
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        EndDrag();
        return 0;
    case WM_TIMER:
        if (wParam == DragScrollTimer && dragging_ && dragStep_) {
            MoveCaret(dragStep_ < 0 ? Before(caret_) : After(caret_), true);
        }
        return 0;
    case WM_SETFOCUS:
        CreateCaret(window_, nullptr, CaretWidth(), lineHeight_);
        PlaceCaret();
        ShowCaret(window_);
        InvalidateRect(window_, nullptr, FALSE);
        RedrawFrame();
        Notify(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        InvalidateRect(window_, nullptr, FALSE);
        RedrawFrame();
        Notify(EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window_, nullptr, FALSE);
        RedrawFrame();
        return 0;
    case WM_CREATE:
        theme_.Open(window_);
        break;
    case WM_THEMECHANGED:
        theme_.Open(window_);
        RedrawFrame();
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_NCPAINT:
        PaintFrame(reinterpret_cast<HRGN>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        Paint();
        return 0;
    case WM_GETOBJECT:
        if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
            if (const LRESULT object = AccessibleEditBox(window_, wParam)) {
                return object;
            }
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// A failure cannot unwind through user32's frames: the form shows it once
// the message has returned, and the text is as it was before the message.
void ReportFailure(HWND window) noexcept {
    if (TForm* form = FormOfWindow(GetAncestor(window, GA_ROOT))) {
        form->Peer().DeferCurrentException();
    } else {
        MessageBeep(MB_ICONERROR);
    }
}

LRESULT CALLBACK EditBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<TEditBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        try {
            box = new TEditBox(window, create->lpszName);
        } catch (...) {
            return FALSE;
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    }
    if (!box) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete box;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return box->HandleMessage(message, wParam, lParam);
    } catch (...) {
        ReportFailure(window);
    }
    return 0;
}

} // namespace

const wchar_t* EditBoxClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = EditBoxProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) {
        throw std::runtime_error("cannot register the edit box's window class");
    }
    return ClassName;
}

} // namespace widgets
