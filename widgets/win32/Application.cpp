#include "widgets/Application.h"

#include "widgets/win32/Messages.h"
#include "widgets/win32/Peers.h"

#include <commctrl.h>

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

} // namespace

TApplication::TApplication(std::string_view programName)
    : peer_(std::make_unique<TPeer>(TPeer{ToWide(programName) + L"Form", {}})) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    SetProcessDPIAware();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    title_ = TitleFromExecutablePath(ExecutablePath());
}

void TApplication::SubstituteFont(std::string_view, std::span<const std::string_view>) {}

void TApplication::SetIcon(std::string_view resourceName) {
    peer_->IconName = ToWide(resourceName);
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
    const std::string text = BreakLongRuns(ErrorBoxText(message), "\n");
    MessageBoxW(owner, ToWide(text).c_str(), ToWide(title_).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace widgets
