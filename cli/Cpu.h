#pragma once

// Only x86-64 has SSE2 in every processor, and a way to ask it for more;
// the 32-bit Windows build and WebAssembly take the scalar paths.
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define TESSOLVA_X86_VECTORS 1
#endif

// A function that most of a table's time goes to, compiled once more for
// the x86-64 processors of the last decade (x86-64-v3: AVX2, BMI1 and 2,
// LZCNT, POPCNT), whose bit instructions its loops are made of; the loader
// picks the copy the processor can run. Both give the same results.
#if defined(TESSOLVA_X86_VECTORS) && defined(__linux__)
#define TESSOLVA_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TESSOLVA_HOT
#endif

#ifdef TESSOLVA_X86_VECTORS
namespace cli {

// Whether the processor has the instructions a vector path is made of,
// asked once.
inline bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace cli
#endif
