/*
 * Native entry point for the web build: hands straight over to RunTessolva.
 */
#include "app/Tessolva.h"

int main() {
    return RunTessolva();
}
