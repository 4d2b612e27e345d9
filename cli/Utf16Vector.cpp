#include "cli/Utf16Vector.h"

#ifdef TESSOLVA_X86_VECTORS

#include "cli/Scanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <immintrin.h>

namespace cli {

namespace {

constexpr uint8_t Zero = 0x80; // a shuffle index that gives a zero byte

// Four units at a time, each unit's three bytes of UTF-8 in a lane of four:
// bit i of a pattern is set where unit i is ASCII and keeps only its first
// byte; the shuffle puts the bytes kept together.
struct TNarrowing {
    alignas(16) uint8_t Bytes[16];
    uint8_t Length;
};

constexpr std::array<TNarrowing, 16> MakeNarrowings() {
    std::array<TNarrowing, 16> narrowings{};
    for (unsigned ascii = 0; ascii < 16; ++ascii) {
        TNarrowing& narrowing = narrowings[ascii];
        unsigned length = 0;
        for (unsigned unit = 0; unit < 4; ++unit) {
            const unsigned kept = (ascii >> unit & 1) != 0 ? 1 : 3;
            for (unsigned byte = 0; byte < kept; ++byte) {
                narrowing.Bytes[length++] = static_cast<uint8_t>(4 * unit + byte);
            }
        }
        narrowing.Length = static_cast<uint8_t>(length);
        for (unsigned i = length; i < 16; ++i) {
            narrowing.Bytes[i] = Zero;
        }
    }
    return narrowings;
}

constexpr std::array<TNarrowing, 16> Narrowings = MakeNarrowings();

// How many UTF-8 bytes the units before the first one not taken give:
// three each but one for ASCII. Bits a unit, from the low one.
size_t TakenLength(unsigned asciiBits, unsigned otherBits) {
    const auto taken = static_cast<unsigned>(std::countr_zero(otherBits));
    const unsigned longOnes = ~asciiBits & ((1u << taken) - 1);
    return taken + 2 * static_cast<size_t>(std::popcount(longOnes));
}

// The units' bytes in the processor's order: a big-endian unit swapped.
constexpr uint8_t SwapBytes[16] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};

__attribute__((target("ssse3"))) __m128i Load(const void* data) {
    return _mm_loadu_si128(static_cast<const __m128i*>(data));
}

__attribute__((target("ssse3"))) void Store(void* to, __m128i value) {
    _mm_storeu_si128(static_cast<__m128i*>(to), value);
}

template <bool LittleEndian> __attribute__((target("ssse3"))) __m128i LoadUnits(const void* data) {
    const __m128i read = Load(data);
    return LittleEndian ? read : _mm_shuffle_epi8(read, Load(SwapBytes));
}

__attribute__((target("ssse3"))) __m128i AsciiLanes(__m128i units) {
    return _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<int16_t>(0xFF80))),
                           _mm_setzero_si128());
}

// A bit a unit from lanes all set or all clear.
__attribute__((target("ssse3"))) unsigned LaneBits(__m128i lanes) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lanes, lanes))) & 0xFFu;
}

// What is neither ASCII nor three bytes: below 0x800, or a surrogate.
__attribute__((target("ssse3"))) __m128i OtherLanes(__m128i units, __m128i ascii) {
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(static_cast<int16_t>(0xF800)));
    return _mm_or_si128(_mm_andnot_si128(ascii, _mm_cmpeq_epi16(top, _mm_setzero_si128())),
                        _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<int16_t>(0xD800))));
}

template <bool LittleEndian>
__attribute__((target("ssse3"))) size_t NarrowSsse3(const unsigned char* data, size_t size,
                                                    char*& to) {
    char* out = to;
    size_t at = 0;
    while (at + 16 <= size) {
        const __m128i eight = LoadUnits<LittleEndian>(data + at);
        const __m128i ascii = AsciiLanes(eight);
        const unsigned asciiBits = LaneBits(ascii);
        if (asciiBits == 0xFFu) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
            out += 8;
            at += 16;
            continue;
        }
        const unsigned otherBits = LaneBits(OtherLanes(eight, ascii));
        // Lane bytes E0|u>>12, 80|(u>>6&3F) in the first unit of a pair, an
        // ASCII unit as it is; 80|(u&3F) in the second.
        const __m128i leads = _mm_or_si128(
            _mm_or_si128(_mm_srli_epi16(eight, 12),
                         _mm_and_si128(_mm_slli_epi16(eight, 2), _mm_set1_epi16(0x3F00))),
            _mm_set1_epi16(static_cast<int16_t>(0x80E0)));
        const __m128i firsts =
            _mm_or_si128(_mm_and_si128(ascii, eight), _mm_andnot_si128(ascii, leads));
        const __m128i lasts =
            _mm_or_si128(_mm_and_si128(eight, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
        const TNarrowing& front = Narrowings[asciiBits & 0xFu];
        const TNarrowing& back = Narrowings[asciiBits >> 4];
        Store(out, _mm_shuffle_epi8(_mm_unpacklo_epi16(firsts, lasts), Load(front.Bytes)));
        Store(out + front.Length,
              _mm_shuffle_epi8(_mm_unpackhi_epi16(firsts, lasts), Load(back.Bytes)));
        if (otherBits != 0) {
            // The units before the first not taken are written in order.
            out += TakenLength(asciiBits, otherBits);
            at += 2 * static_cast<size_t>(std::countr_zero(otherBits));
            break;
        }
        out += front.Length + back.Length;
        at += 16;
    }
    to = out;
    return at;
}

// The same sixteen units a step, in the two halves AVX2 shuffles apart.
__attribute__((target("avx2"))) __m256i TwoNarrowings(unsigned low, unsigned high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(Narrowings[low].Bytes)),
                                   Load(Narrowings[high].Bytes), 1);
}

// A bit a unit from lanes all set or all clear, sixteen of them.
__attribute__((target("avx2"))) unsigned LaneBits(__m256i lanes) {
    // Packing works in each half: units 0-7 come out in bits 0-7 (and
    // again in 8-15), units 8-15 in bits 16-23 (and 24-31).
    const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(lanes, lanes)));
    return (bits & 0xFFu) | (bits >> 8 & 0xFF00u);
}

template <bool LittleEndian>
__attribute__((target("avx2"))) size_t NarrowAvx2(const unsigned char* data, size_t size,
                                                  char*& to) {
    char* out = to;
    size_t at = 0;
    const __m256i swap = _mm256_broadcastsi128_si256(Load(SwapBytes));
    while (at + 32 <= size) {
        const __m256i read = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const __m256i units = LittleEndian ? read : _mm256_shuffle_epi8(read, swap);
        const __m256i ascii = _mm256_cmpeq_epi16(
            _mm256_and_si256(units, _mm256_set1_epi16(static_cast<int16_t>(0xFF80))),
            _mm256_setzero_si256());
        const unsigned asciiBits = LaneBits(ascii);
        if (asciiBits == 0xFFFFu) {
            const __m256i packed = _mm256_packus_epi16(units, units);
            Store(out, _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
            out += 16;
            at += 32;
            continue;
        }
        const __m256i top =
            _mm256_and_si256(units, _mm256_set1_epi16(static_cast<int16_t>(0xF800)));
        const __m256i others = _mm256_or_si256(
            _mm256_andnot_si256(ascii, _mm256_cmpeq_epi16(top, _mm256_setzero_si256())),
            _mm256_cmpeq_epi16(top, _mm256_set1_epi16(static_cast<int16_t>(0xD800))));
        const unsigned otherBits = LaneBits(others);
        // As the SSSE3 step lays out each unit's bytes.
        const __m256i leads =
            _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(units, 12),
                                            _mm256_and_si256(_mm256_slli_epi16(units, 2),
                                                             _mm256_set1_epi16(0x3F00))),
                            _mm256_set1_epi16(static_cast<int16_t>(0x80E0)));
        const __m256i firsts =
            _mm256_or_si256(_mm256_and_si256(ascii, units), _mm256_andnot_si256(ascii, leads));
        const __m256i lasts = _mm256_or_si256(_mm256_and_si256(units, _mm256_set1_epi16(0x3F)),
                                              _mm256_set1_epi16(0x80));
        // Units 0-3 and 8-11 in the first, 4-7 and 12-15 in the second.
        const unsigned quarter[4] = {asciiBits & 0xFu, asciiBits >> 4 & 0xFu, asciiBits >> 8 & 0xFu,
                                     asciiBits >> 12};
        const __m256i first = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(firsts, lasts),
                                                  TwoNarrowings(quarter[0], quarter[2]));
        const __m256i second = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(firsts, lasts),
                                                   TwoNarrowings(quarter[1], quarter[3]));
        char* const begin = out;
        Store(out, _mm256_castsi256_si128(first));
        out += Narrowings[quarter[0]].Length;
        Store(out, _mm256_castsi256_si128(second));
        out += Narrowings[quarter[1]].Length;
        Store(out, _mm256_extracti128_si256(first, 1));
        out += Narrowings[quarter[2]].Length;
        Store(out, _mm256_extracti128_si256(second, 1));
        out += Narrowings[quarter[3]].Length;
        if (otherBits != 0) {
            out = begin + TakenLength(asciiBits, otherBits);
            at += 2 * static_cast<size_t>(std::countr_zero(otherBits));
            to = out;
            return at;
        }
        at += 32;
    }
    // What is left of a vector's width.
    at += NarrowSsse3<LittleEndian>(data + at, size - at, out);
    to = out;
    return at;
}

} // namespace

// SSSE3's byte shuffle is what the narrowing is made of; AVX2 does twice
// as many units a step.
size_t NarrowUtf16(const unsigned char* bytes, size_t size, bool littleEndian, char*& out) {
    if (!VectorPathsUsed() || !HasSsse3()) {
        return 0;
    }
    if (HasAvx2()) {
        return littleEndian ? NarrowAvx2<true>(bytes, size, out)
                            : NarrowAvx2<false>(bytes, size, out);
    }
    return littleEndian ? NarrowSsse3<true>(bytes, size, out)
                        : NarrowSsse3<false>(bytes, size, out);
}

} // namespace cli

#endif
