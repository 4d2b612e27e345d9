/*
 * Windows GUI entry point: ignores its arguments and returns RunTessolva's exit code.
 */
#include "app/Tessolva.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunTessolva();
}
