#pragma once

#include "cli/Cpu.h"

#include <cstddef>

namespace cli {

#ifdef TESSOLVA_X86_VECTORS

// Narrows the UTF-16 units at bytes (size bytes) to UTF-8 at out, which
// moves past them, where the processor has the instructions for it and the
// vector paths are on: ASCII and 0x800 to 0xFFFF but the surrogates, as
// Chinese comes, in any mix, NarrowedUnits at a time with no branch a unit.
// The bytes done, whole units up to the first it does not take; the caller
// does the rest. Stores vectors past what it keeps: out needs room for
// three bytes a unit and 4 more.
size_t NarrowUtf16(const unsigned char* bytes, size_t size, bool littleEndian, char*& out);

// How many units NarrowUtf16 looks at at once, at least.
constexpr size_t NarrowedUnits = 8;

#endif

} // namespace cli
