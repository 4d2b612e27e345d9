// std::terminate's default handler in GCC's runtime writes the type of the
// uncaught exception, by its demangled name, to a console this GUI program
// does not have; it is also the one thing that links the C++ name demangler
// (about 46 KiB) into the static exe. Defining the handler here keeps the
// runtime's own out of the link. No exception gets this far: every handler,
// every window message and the start are caught, and shown in the error box.

#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx
