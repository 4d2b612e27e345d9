#include "app/Tessolva.h"

#include "ui/Main.h"
#include "widgets/Application.h"

namespace {

// The icon's name in the resources of both builds, and the desktop entry the
// Linux package installs.
constexpr std::string_view IconResource = "MAINICON";
constexpr std::string_view DesktopEntry = "tessolva";

} // namespace

int RunTessolva() {
    widgets::TApplication Application(ui::ProgramName);
    try {
        ui::InitializeApplication(Application);
        Application.SetIcon(IconResource);
        Application.SetDesktopEntry(DesktopEntry);
        Application.CreateForm<ui::TForm1>();
    } catch (...) {
        // A window or a font that cannot be made: say why, in the error box
        // with the program's title, rather than ending without a word.
        Application.HandleCurrentException();
        return 1;
    }
    return Application.Run();
}
