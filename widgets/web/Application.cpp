#include "widgets/Application.h"

#include "widgets/web/Page.h"

#include <emscripten.h>

namespace widgets {

namespace {

std::string CssString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string TApplication::TPeer::FontFamilies(std::string_view family) const {
    std::string families = CssString(family);
    if (const auto found = Substitutes.find(family); found != Substitutes.end()) {
        for (const std::string& substitute : found->second) {
            families += ", " + CssString(substitute);
        }
    }
    return families + ", serif";
}

TApplication::TApplication(std::string_view programName)
    : peer_(std::make_unique<TPeer>(programName)) {}

TApplication::~TApplication() = default;

// A page has no executable: the title rule is applied to the program's name.
void TApplication::Initialize() {
    title_ = TitleFromExecutablePath(peer_->ProgramName);
}

// The browser draws a family from the first of the list that is installed.
void TApplication::SubstituteFont(std::string_view family,
                                  std::span<const std::string_view> substitutes) {
    std::vector<std::string>& list = peer_->Substitutes[std::string(family)];
    list.assign(substitutes.begin(), substitutes.end());
}

// A page's icon would be a request; the page has none.
void TApplication::SetIcon(std::string_view) {}

void TApplication::SetDesktopEntry(std::string_view) {}

// The browser runs the event loop. The program's start returns to it with
// the application object and its forms alive: no destructor runs.
int TApplication::Run() {
    if (TForm* form = MainForm()) {
        form->Show();
    }
    emscripten_exit_with_live_runtime();
    return 0;
}

// The browser hands events over between two calls into the program.
void TApplication::ProcessMessages() {}

// The box is modal but cannot wait: it shows and the handler returns, and
// the page takes no other input until it closes.
void TApplication::ShowException(std::string_view message) {
    const std::string text = ErrorBoxText(message);
    size_t length = 0;
    char* ok = tessolva_page_ok_caption(&length);
    const std::string buttons[] = {TakeText(ok, length)};
    const std::string copied = ErrorBoxCopyText(title_, text, buttons);
    tessolva_page_error_box(title_.data(), title_.size(), text.data(), text.size(),
                            buttons[0].data(), buttons[0].size(), copied.data(), copied.size());
}

} // namespace widgets
