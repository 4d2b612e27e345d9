#include "app/Tessolva.h"

#include "ui/Main.h"
#include "widgets/Application.h"

int RunTessolva() {
    widgets::TApplication Application;
    ui::InitializeApplication(Application);
    Application.CreateForm<ui::TForm1>();
    return Application.Run();
}
