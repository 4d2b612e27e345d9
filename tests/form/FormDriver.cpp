#include "tests/form/FormDriver.h"

namespace tests {

namespace {

// One application for the whole test process, as in the program. It lives
// until the process ends: toolkits do not take kindly to a second one.
widgets::TApplication& SharedApplication() {
    static widgets::TApplication* application = [] {
        auto* created = new widgets::TApplication(ui::ProgramName);
        ui::InitializeApplication(*created);
        return created;
    }();
    return *application;
}

} // namespace

std::string WithoutWrapBreaks(std::string_view text) {
    std::string shown(text);
    for (const std::string_view wrapBreak : {"\u200B", "\n"}) {
        for (size_t at = shown.find(wrapBreak); at != std::string::npos;
             at = shown.find(wrapBreak, at)) {
            shown.erase(at, wrapBreak.size());
        }
    }
    return shown;
}

TFormDriver::TFormDriver() : form_(std::make_unique<ui::TForm1>(SharedApplication())) {}

} // namespace tests
