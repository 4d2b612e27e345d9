#pragma once

#include <windows.h>

namespace widgets {

// A function of a system DLL, loaded when first needed, so that the program
// imports nothing beyond what every Windows loads; none where it is missing.
// Keep the result in a static: the DLL stays loaded for the process's life.
template <class TFunction> TFunction SystemFunction(const wchar_t* dll, const char* name) {
    const HMODULE module = LoadLibraryW(dll);
    // Through the generic function pointer type, which GCC lets any cast to.
    return module ? reinterpret_cast<TFunction>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace widgets
