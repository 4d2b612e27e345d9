#include "app/Tessolva.h"

#include "ui/Main.h"
#include "widgets/Application.h"

int RunTessolva() {
    widgets::TApplication Application;
    Application.Initialize();
    Application.CreateForm<ui::TForm1>();
    return Application.Run();
}
