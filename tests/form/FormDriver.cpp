#include "tests/form/FormDriver.h"

namespace tests {

namespace {

// One application for the whole test process, as in the program. It lives
// until the process ends: toolkits do not take kindly to a second one.
widgets::TApplication& SharedApplication() {
    static widgets::TApplication* application = [] {
        auto* created = new widgets::TApplication;
        ui::InitializeApplication(*created);
        return created;
    }();
    return *application;
}

} // namespace

TFormDriver::TFormDriver() : form_(std::make_unique<ui::TForm1>(SharedApplication())) {}

} // namespace tests
