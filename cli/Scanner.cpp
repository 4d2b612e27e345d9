#include "cli/Scanner.h"

#include "cli/Cpu.h"

#include <algorithm>
#include <cstring>
#ifdef TESSOLVA_X86_VECTORS
#include <immintrin.h>
#endif

namespace cli {

namespace {

bool vectorPaths = true; // what UseVectorPaths last said

bool IsGbkLead(unsigned byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

using TMasks = TStructuralScanner::TMasks;

TMasks ScalarMasks(const TStopBytes& stops, const char* block) {
    TMasks masks;
    for (size_t i = 0; i < TStructuralScanner::BlockSize; ++i) {
        masks.Stops |= uint64_t{stops.Flags[static_cast<unsigned char>(block[i])]} << i;
        masks.Delimiters |= uint64_t{block[i] == stops.Delimiter} << i;
    }
    return masks;
}

#ifdef TESSOLVA_X86_VECTORS

TMasks Sse2Masks(const TStopBytes& stops, const char* block) {
    TMasks masks;
    for (size_t part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i delimiters = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stops.Delimiter));
        __m128i hits = delimiters;
        for (size_t i = 0; i < stops.AsciiCount; ++i) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stops.Ascii[i])));
        }
        if (stops.Leads) { // 0x81 to 0xFE are, as signed bytes, above -128 and below -1
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-128)),
                                                    _mm_cmpgt_epi8(_mm_set1_epi8(-1), bytes)));
        }
        masks.Stops |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
        masks.Delimiters |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(delimiters))}
                            << (16 * part);
    }
    return masks;
}

// The mask of the block's 64 bytes that a compare marked, from its two halves.
__attribute__((target("avx2"))) uint64_t Avx2Bits(__m256i low, __m256i high) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// 0x81 to 0xFE, GBK's lead bytes, are as signed bytes above -128 and below -1.
__attribute__((target("avx2"))) __m256i Avx2Leads(__m256i bytes) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(-128)),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(-1), bytes));
}

// Both halves of the block compared with each stop byte in turn, so that
// each is made into a vector once.
__attribute__((target("avx2"))) TMasks Avx2Masks(const TStopBytes& stops, const char* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const __m256i delimiter = _mm256_set1_epi8(stops.Delimiter);
    const __m256i lowDelimiters = _mm256_cmpeq_epi8(low, delimiter);
    const __m256i highDelimiters = _mm256_cmpeq_epi8(high, delimiter);
    __m256i lowHits = lowDelimiters;
    __m256i highHits = highDelimiters;
    for (size_t i = 0; i < stops.AsciiCount; ++i) {
        const __m256i stop = _mm256_set1_epi8(stops.Ascii[i]);
        lowHits = _mm256_or_si256(lowHits, _mm256_cmpeq_epi8(low, stop));
        highHits = _mm256_or_si256(highHits, _mm256_cmpeq_epi8(high, stop));
    }
    if (stops.Leads) {
        lowHits = _mm256_or_si256(lowHits, Avx2Leads(low));
        highHits = _mm256_or_si256(highHits, Avx2Leads(high));
    }
    return {Avx2Bits(lowHits, highHits), Avx2Bits(lowDelimiters, highDelimiters)};
}

// UTF-8 checked 32 bytes at a time by looking up each pair of bytes' high
// and low halves in three tables (Keiser and Lemire, "Validating UTF-8 in
// less than one instruction per byte", 2021). Each bit of a table entry is
// one way a pair of bytes can be wrong; a pair is wrong when all three
// tables agree on a bit. What a pair cannot show, a third or fourth byte
// that should continue a character, is checked from the bytes 2 and 3 back.
namespace utf8 {

constexpr uint8_t TooShort = 1 << 0;  // a lead not followed by a continuation
constexpr uint8_t TooLong = 1 << 1;   // a continuation after ASCII
constexpr uint8_t Overlong3 = 1 << 2; // E0 80..9F
constexpr uint8_t TooLarge = 1 << 3;  // F4 90.. and above
constexpr uint8_t Surrogate = 1 << 4; // ED A0..BF
constexpr uint8_t Overlong2 = 1 << 5; // C0, C1
constexpr uint8_t TooLarge1000 = 1 << 6;
constexpr uint8_t Overlong4 = 1 << 6; // F0 80..8F
constexpr uint8_t TwoContinuations = 1 << 7;
constexpr uint8_t Carry = TooShort | TooLong | TwoContinuations;

// The entries for a byte's high half, then for its low half, both the first
// of a pair; then for the high half of the second.
constexpr uint8_t FirstHigh[16] = {
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TwoContinuations,
    TwoContinuations,
    TwoContinuations,
    TwoContinuations,
    TooShort | Overlong2,
    TooShort,
    TooShort | Overlong3 | Surrogate,
    TooShort | TooLarge | TooLarge1000 | Overlong4,
};
constexpr uint8_t FirstLow[16] = {
    Carry | Overlong3 | Overlong2 | Overlong4,
    Carry | Overlong2,
    Carry,
    Carry,
    Carry | TooLarge,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000 | Surrogate,
    Carry | TooLarge | TooLarge1000,
    Carry | TooLarge | TooLarge1000,
};
constexpr uint8_t SecondHigh[16] = {
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge1000 | Overlong4,
    TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge,
    TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge,
    TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
};

__attribute__((target("avx2"))) __m256i Table(const uint8_t (&entries)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    return _mm256_broadcastsi128_si256(half);
}

struct TState {
    __m256i FirstHigh, FirstLow, SecondHigh;
    __m256i Previous;   // the last 32 bytes checked
    __m256i Incomplete; // nonzero where they end inside a character
    __m256i Error;
};

// The 32 bytes that end N bytes before input's end.
template <int N> __attribute__((target("avx2"))) __m256i Before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) __m256i HighHalves(__m256i bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) void Check(TState& state, __m256i input) {
    if (_mm256_movemask_epi8(input) == 0) {
        state.Error = _mm256_or_si256(state.Error, state.Incomplete);
        state.Incomplete = _mm256_setzero_si256();
        state.Previous = input;
        return;
    }
    const __m256i first = Before<1>(input, state.Previous);
    const __m256i pairs = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(state.FirstHigh, HighHalves(first)),
            _mm256_shuffle_epi8(state.FirstLow, _mm256_and_si256(first, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(state.SecondHigh, HighHalves(input)));
    // Two bytes back a lead of three or four bytes, three back one of four:
    // this byte must continue it, which the pair tables marked as wrong.
    const __m256i third = _mm256_subs_epu8(Before<2>(input, state.Previous),
                                           _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(Before<3>(input, state.Previous),
                                            _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i continues =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    state.Error = _mm256_or_si256(state.Error, _mm256_xor_si256(continues, pairs));
    // The last three bytes: a lead of four, three or two bytes.
    const __m256i lastLeads =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    state.Incomplete = _mm256_subs_epu8(input, lastLeads);
    state.Previous = input;
}

__attribute__((target("avx2"))) size_t Avx2SoundPrefix(std::string_view text) {
    TState state{Table(FirstHigh),       Table(FirstLow),        Table(SecondHigh),
                 _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    const char* data = text.data();
    size_t at = 0;
    // Two vectors to a test of the error; where they fail, the first is
    // checked again alone to tell which one did.
    for (; at + 64 <= text.size(); at += 64) {
        const TState before = state;
        Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
        Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32)));
        if (_mm256_testz_si256(state.Error, state.Error) == 0) {
            state = before;
            break;
        }
    }
    for (; at + 32 <= text.size(); at += 32) {
        Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
        if (_mm256_testz_si256(state.Error, state.Error) == 0) {
            break;
        }
    }
    return at;
}

__attribute__((target("avx2"))) bool Avx2Valid(std::string_view text) {
    TState state{Table(FirstHigh),       Table(FirstLow),        Table(SecondHigh),
                 _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    const char* data = text.data();
    size_t at = 0;
    for (; at + 32 <= text.size(); at += 32) {
        Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at)));
    }
    if (at < text.size()) {
        // NULs after the end: a character cut off there is too short.
        char padded[32] = {};
        std::memcpy(padded, data + at, text.size() - at);
        Check(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded)));
    }
    const __m256i error = _mm256_or_si256(state.Error, state.Incomplete);
    return _mm256_testz_si256(error, error) != 0;
}

} // namespace utf8

// The masks of a block's bytes as VectorHanziPrefix judges them.
struct THanziMasks {
    uint64_t High = 0;   // 0x80 and up
    uint64_t Trails = 0; // 0xA1 to 0xFE
    uint64_t Leads = 0;  // the first lead taken to 0xF7
};

// Whether the block's last byte is a lead whose trail begins the next
// block, given whether its own first byte is the trail of such a lead; or
// nothing where a byte from 0x80 up is not in such pairs. A run of bytes
// from 0x80 up is pairs when it has an even length and its leads, the
// bytes at the run's even offsets, are lead bytes; a run that goes on past
// the block is judged on in the next.
std::optional<bool> HanziBlockCarries(THanziMasks masks, bool carried) {
    constexpr uint64_t Even = 0x5555555555555555u;
    constexpr uint64_t Odd = ~Even;
    uint64_t high = masks.High;
    if ((high & ~masks.Trails) != 0 || (carried && (high & 1) == 0)) {
        return std::nullopt;
    }
    high &= ~uint64_t{carried}; // the trail is its lead's; a run may begin after it
    const uint64_t starts = high & ~(high << 1);
    // Adding a run's start to the run carries through it to the bit just
    // past it: a run's length is even where that bit has its start's parity.
    const uint64_t evenSum = (starts & Even) + high;
    const uint64_t oddSum = (starts & Odd) + high;
    if (((evenSum & ~high & Odd) | (oddSum & ~high & Even)) != 0) {
        return std::nullopt;
    }
    const uint64_t leads = (high & ~evenSum & Even) | (high & ~oddSum & Odd);
    if ((leads & ~masks.Leads) != 0) {
        return std::nullopt;
    }
    return (leads >> 63) != 0;
}

// The blocks of pairs from the start, each block at a fixed step so that
// its loads wait for no verdict on the one before; a pair that a failing
// block, or the end, cuts off is left out whole. Inlined, so that the AVX2
// masks are made inside the loop rather than called for.
template <THanziMasks (*MasksOf)(const char*, uint8_t)>
[[gnu::always_inline]] inline size_t HanziPrefix(const char* data, size_t size, uint8_t firstLead) {
    size_t at = 0;
    bool carried = false;
    for (; size - at >= TStructuralScanner::BlockSize; at += TStructuralScanner::BlockSize) {
        const std::optional<bool> carries =
            HanziBlockCarries(MasksOf(data + at, firstLead), carried);
        if (!carries) {
            break;
        }
        carried = *carries;
    }
    return at - (carried ? 1 : 0);
}

// Bit i of a 16-byte part set where its byte lies in [low, high], unsigned.
uint64_t Sse2InRange(__m128i bytes, uint8_t low, uint8_t high) {
    const __m128i clamped = _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(low))),
                                         _mm_set1_epi8(static_cast<char>(high)));
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, clamped)));
}

THanziMasks Sse2HanziMasks(const char* block, uint8_t firstLead) {
    THanziMasks masks;
    for (size_t part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const unsigned shift = 16 * part;
        masks.High |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(bytes))} << shift;
        masks.Trails |= Sse2InRange(bytes, 0xA1, 0xFE) << shift;
        masks.Leads |= Sse2InRange(bytes, firstLead, 0xF7) << shift;
    }
    return masks;
}

__attribute__((target("avx2"))) uint64_t Avx2InRange(__m256i bytes, uint8_t low, uint8_t high) {
    const __m256i clamped =
        _mm256_min_epu8(_mm256_max_epu8(bytes, _mm256_set1_epi8(static_cast<char>(low))),
                        _mm256_set1_epi8(static_cast<char>(high)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, clamped)));
}

__attribute__((target("avx2"))) THanziMasks Avx2HanziMasks(const char* block, uint8_t firstLead) {
    THanziMasks masks;
    for (size_t half = 0; half < 2; ++half) {
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
        const unsigned shift = 32 * half;
        masks.High |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(bytes))} << shift;
        masks.Trails |= Avx2InRange(bytes, 0xA1, 0xFE) << shift;
        masks.Leads |= Avx2InRange(bytes, firstLead, 0xF7) << shift;
    }
    return masks;
}

__attribute__((target("avx2"))) size_t Avx2HanziPrefix(const char* data, size_t size,
                                                       uint8_t firstLead) {
    return HanziPrefix<Avx2HanziMasks>(data, size, firstLead);
}

#endif

} // namespace

TStructuralScanner::TStructuralScanner(const bool (&special)[256], char delimiter) {
    std::copy(std::begin(special), std::end(special), std::begin(stops_.Flags));
    stops_.Delimiter = delimiter;
    bool everyLead = true;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (byte == static_cast<unsigned char>(delimiter)) {
            continue; // compared on its own
        }
        if (!special[byte]) {
            everyLead = everyLead && !IsGbkLead(byte);
        } else if (byte < 0x80 && stops_.AsciiCount < std::size(stops_.Ascii)) {
            stops_.Ascii[stops_.AsciiCount++] = static_cast<char>(byte);
        } else if (IsGbkLead(byte)) {
            stops_.Leads = true;
        } else {
            stops_.Vector = false;
        }
    }
    stops_.Vector = stops_.Vector && (everyLead || !stops_.Leads);
    masksOf_ = ScalarMasks;
#ifdef TESSOLVA_X86_VECTORS
    if (vectorPaths && stops_.Vector) {
        masksOf_ = HasAvx2() ? Avx2Masks : Sse2Masks;
    }
#endif
}

// The end of the text: what lies past it is not the text's, and may be no
// memory at all.
void TStructuralScanner::LoadLast(const char* data, size_t available) {
    char padded[BlockSize] = {};
    std::memcpy(padded, data, available);
    blockLength_ = available;
    const uint64_t inText = (uint64_t{1} << available) - 1;
    block_ = masksOf_(stops_, padded);
    block_.Stops &= inText;
    block_.Delimiters &= inText;
}

void UseVectorPaths(bool use) {
    vectorPaths = use;
}

bool VectorPathsUsed() {
    return vectorPaths;
}

std::optional<bool> VectorUtf8Verdict(std::string_view text) {
#ifdef TESSOLVA_X86_VECTORS
    if (vectorPaths && HasAvx2()) {
        return utf8::Avx2Valid(text);
    }
#endif
    (void)text;
    return std::nullopt;
}

size_t VectorHanziPrefix(std::string_view text, uint8_t firstLead) {
#ifdef TESSOLVA_X86_VECTORS
    if (vectorPaths) {
        return HasAvx2() ? Avx2HanziPrefix(text.data(), text.size(), firstLead)
                         : HanziPrefix<Sse2HanziMasks>(text.data(), text.size(), firstLead);
    }
#endif
    (void)text;
    (void)firstLead;
    return 0;
}

size_t VectorUtf8SoundPrefix(std::string_view text) {
#ifdef TESSOLVA_X86_VECTORS
    if (vectorPaths && HasAvx2()) {
        return utf8::Avx2SoundPrefix(text);
    }
#endif
    (void)text;
    return 0;
}

} // namespace cli
