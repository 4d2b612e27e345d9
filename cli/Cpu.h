#pragma once

// A function that most of a table's time goes to, compiled once more for
// the x86-64 processors of the last decade (x86-64-v3: AVX2, BMI1 and 2,
// LZCNT, POPCNT), whose bit instructions its loops are made of; the loader
// picks the copy the processor can run. Both give the same results.
#if defined(__x86_64__) && defined(__linux__) && !defined(__EMSCRIPTEN__)
#define TESSOLVA_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TESSOLVA_HOT
#endif
