#include "widgets/Application.h"

#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <stdexcept>
#include <utility>

namespace widgets {

namespace {

bool NoModifierHeld() {
    return GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

// The form whose window the message is for, if it is one of ours.
TForm* FormOf(const MSG& message) {
    const HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return top ? FormOfWindow(top) : nullptr;
}

// An open list keeps its Enter, which closes it on the row shown.
bool HasOpenList(const TForm& form) {
    for (const auto& control : form.Controls()) {
        if (dynamic_cast<const TComboBox*>(control.get()) &&
            ComboBox::IsDroppedDown(control->Peer().Handle)) {
            return true;
        }
    }
    return false;
}

// Enter in a form is the form's own rule, the same on every back end: a
// focused button is pressed, otherwise the first default button; with Shift,
// Ctrl or Alt it does nothing. The dialog manager is left out of it, since
// Wine's Tab handling takes the default style off the buttons and it would
// then press another. Tab, Shift+Tab and Escape are the dialog manager's.
void DispatchToForm(TForm* form, MSG& message) {
    const bool enter = message.message == WM_KEYDOWN && message.wParam == VK_RETURN;
    if (form && enter && !HasOpenList(*form)) {
        if (!NoModifierHeld()) {
            return;
        }
        if (TButton* button = form->ButtonForEnter()) {
            button->Click();
        }
        return;
    }
    const HWND top = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (top && IsDialogMessageW(top, &message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// After each of its messages the form gives the default look again to the
// button Enter presses, whatever moved the focus (the mouse, Tab) and
// whatever the dialog manager made of the buttons' styles on the way.
void Dispatch(MSG& message) {
    TForm* form = FormOf(message);
    DispatchToForm(form, message);
    if (form && FormOf(message) == form) { // the message may have closed it
        form->ShowDefaultButton();
    }
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

// A message box draws its text in the system's message font, which may have
// no glyphs for the text where the forms' face has them: Wine's, in a prefix
// of its own, has no Chinese. For as long as it lives, a message box that
// opens on this thread is then given the forms' face at the message font's
// height, and grown to the text drawn in it. Nothing else of the box changes;
// its caption stays in the system's caption font.
class TMessageBoxFace {
public:
    TMessageBoxFace(const std::wstring& face, const std::wstring& text) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (face.empty() ||
            !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            return;
        }
        const HFONT messageFont = CreateFontIndirectW(&metrics.lfMessageFont);
        LOGFONTW logical = metrics.lfMessageFont;
        const size_t length = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
        std::wmemcpy(logical.lfFaceName, face.c_str(), length);
        logical.lfFaceName[length] = L'\0';
        HFONT candidate = CreateFontIndirectW(&logical);
        if (messageFont && candidate &&
            MissingGlyphs(candidate, text) < MissingGlyphs(messageFont, text)) {
            font_ = std::exchange(candidate, nullptr);
            current = this;
            hook_ =
                SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
        }
        DeleteObject(candidate);
        DeleteObject(messageFont);
    }
    ~TMessageBoxFace() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
        current = nullptr;
        DeleteObject(font_); // the box has been destroyed
    }
    TMessageBoxFace(const TMessageBoxFace&) = delete;
    TMessageBoxFace& operator=(const TMessageBoxFace&) = delete;

private:
    // A box has laid itself out once its dialog procedure has handled WM_INITDIALOG.
    static LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && current && message->message == WM_INITDIALOG) {
            wchar_t className[8]{};
            GetClassNameW(message->hwnd, className, 8);
            if (std::wstring_view(className) == L"#32770") {
                current->Apply(message->hwnd);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void Apply(HWND box) const {
        const HWND label = GetDlgItem(box, MessageBoxTextId);
        if (!label) {
            return;
        }
        RECT room{};
        GetClientRect(label, &room);
        const std::wstring text = ToWide(WindowText(label));
        RECT needed{0, 0, room.right, 0};
        const HDC dc = GetDC(label);
        const HGDIOBJ previous = SelectObject(dc, font_);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, previous);
        ReleaseDC(label, dc);
        Window::SetFont(label, font_, true);
        const int wider = std::max(0L, needed.right - room.right);
        const int taller = std::max(0L, needed.bottom - room.bottom);
        if (wider == 0 && taller == 0) {
            return;
        }
        RECT labelRect{};
        GetWindowRect(label, &labelRect);
        MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&labelRect), 2);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rect{};
            GetWindowRect(child, &rect);
            MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&rect), 2);
            if (child == label) {
                SetWindowPos(child, nullptr, 0, 0, rect.right - rect.left + wider,
                             rect.bottom - rect.top + taller,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else if (rect.top >= labelRect.bottom) { // a button, kept centred
                SetWindowPos(child, nullptr, rect.left + wider / 2, rect.top + taller, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        RECT frame{};
        GetWindowRect(box, &frame);
        SetWindowPos(box, nullptr, frame.left - wider / 2, frame.top - taller / 2,
                     frame.right - frame.left + wider, frame.bottom - frame.top + taller,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The static control a message box shows its text in.
    static constexpr int MessageBoxTextId = 0xFFFF;
    static inline const TMessageBoxFace* current = nullptr; // hooks carry no data
    HFONT font_ = nullptr;
    HHOOK hook_ = nullptr;
};

constexpr DWORD ApplicationWindowStyle =
    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

// The window a task bar shows for the program. It has no size of its own;
// what the user does to it goes to the main form.
LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* application =
        reinterpret_cast<const TApplication*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const TForm* form = application ? application->MainForm() : nullptr;
    switch (message) {
    case WM_CLOSE: // the task bar's Close: as the form's close box
        if (form) {
            PostMessageW(form->Peer().Handle, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_ACTIVATE:
        // Chosen in the task bar or with Alt+Tab: the form, or its open box, takes over.
        if (LOWORD(wParam) != WA_INACTIVE && form) {
            PostMessageW(window, WM_ACTIVATEMAINFORM, 0, 0);
        }
        return 0;
    case WM_SIZE:
        // Minimised, it takes the form off the screen, and back when restored:
        // an owner's windows are not hidden with it everywhere (Wine hides
        // none that are not pop-ups).
        if (form && wParam == SIZE_MINIMIZED && IsWindowVisible(form->Peer().Handle)) {
            ShowWindow(form->Peer().Handle, SW_HIDE);
            application->Peer().FormHidden = true;
        } else if (form && wParam == SIZE_RESTORED && application->Peer().FormHidden) {
            application->Peer().FormHidden = false;
            ShowWindow(form->Peer().Handle, SW_SHOW);
        }
        return 0;
    case WM_ACTIVATEMAINFORM:
        if (form && IsWindowVisible(form->Peer().Handle)) {
            const HWND popup = GetLastActivePopup(form->Peer().Handle);
            SetActiveWindow(popup && IsWindowEnabled(popup) ? popup : form->Peer().Handle);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HICON LoadIconResource(const std::wstring& name, int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), name.c_str(), IMAGE_ICON, size, size, LR_SHARED));
}

void SetWindowIcon(HWND window, const std::wstring& name) {
    if (!window || name.empty()) {
        return;
    }
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconResource(name, GetSystemMetrics(SM_CXICON))));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadIconResource(name, GetSystemMetrics(SM_CXSMICON))));
}

} // namespace

TApplication::TPeer::TPeer(std::string_view programName)
    : ProgramName(ToWide(programName)), FormClassName(ProgramName + L"Form") {}

TApplication::TPeer::~TPeer() {
    if (Window) {
        DestroyWindow(Window);
    }
}

// As the framework this layer follows makes it: a window without a size in
// the middle of the screen, never seen but as its entry in the task bar.
void TApplication::TPeer::CreateWindowFor(TApplication& application) {
    const std::wstring className = ProgramName + L"Application";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("cannot register the application's window class");
    }
    Window = CreateWindowExW(0, className.c_str(), ToWide(application.Title()).c_str(),
                             ApplicationWindowStyle, GetSystemMetrics(SM_CXSCREEN) / 2,
                             GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), &application);
    if (!Window) {
        throw std::runtime_error("cannot create the application's window");
    }
    SetWindowIcon(Window, IconName);
}

TApplication::TApplication(std::string_view programName)
    : peer_(std::make_unique<TPeer>(programName)) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    SetProcessDPIAware();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    title_ = TitleFromExecutablePath(ExecutablePath());
    if (!peer_->Window) {
        peer_->CreateWindowFor(*this);
    }
}

void TApplication::SubstituteFont(std::string_view family,
                                  std::span<const std::string_view> substitutes) {
    std::vector<std::wstring>& faces = peer_->Substitutes[std::string(family)];
    faces.clear();
    for (const std::string_view substitute : substitutes) {
        faces.push_back(ToWide(substitute));
    }
    peer_->Faces.clear();
}

void TApplication::SetIcon(std::string_view resourceName) {
    peer_->IconName = ToWide(resourceName);
    SetWindowIcon(peer_->Window, peer_->IconName);
}

void TApplication::SetDesktopEntry(std::string_view) {}

int TApplication::Run() {
    if (TForm* form = MainForm()) {
        form->Show();
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        Dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

void TApplication::ProcessMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // leave it for Run
            return;
        }
        Dispatch(message);
    }
}

void TApplication::ShowException(std::string_view message) {
    const HWND owner = MainForm() ? MainForm()->Peer().Handle : GetActiveWindow();
    const std::wstring text = ToWide(BreakLongRuns(ErrorBoxText(message), "\n"));
    const TForm* form = owner ? FormOfWindow(owner) : nullptr;
    const std::wstring face = form ? peer_->FaceFor(form->Peer().ControlFont.Name) : L"";
    const TMessageBoxFace inTheFormsFace(face, text);
    MessageBoxW(owner, text.c_str(), ToWide(title_).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace widgets
