#include "app/Tessolva.h"

#include "ui/Main.h"
#include "widgets/Application.h"

int RunTessolva() {
    widgets::TApplication Application;
    try {
        ui::InitializeApplication(Application);
        Application.CreateForm<ui::TForm1>();
    } catch (...) {
        // A window or a font that cannot be made: say why, in the error box
        // with the program's title, rather than ending without a word.
        Application.HandleCurrentException();
        return 1;
    }
    return Application.Run();
}
