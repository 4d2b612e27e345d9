// The floor for needlevel's table commands: splits a table (a file, or
// standard input without one) into RFC 4180 records and fields, as the
// reader must, and writes each record back with one field added before its
// line end (LF or CRLF): the number of fields it has. 64 bytes at a time with
// AVX2: a bit mask each of the quotes, the delimiters and the line ends; the
// quotes' running parity by a carry-less multiply, which tells what lies
// inside a quoted field ("" inside one flips it twice); 1 MiB blocks in and
// out, so memory stays flat. A CPU without AVX2 and PCLMUL gets the same
// masks a byte at a time, as does --scalar: the floor of a build that may not
// assume them (32-bit Windows, WebAssembly). No reader that looks at every
// byte does less work.
//   FloorSplit [--tab] [--scalar] [FILE]

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "FloorOutput.h"

namespace {

using namespace floor_output;

constexpr size_t Lane = 64;
alignas(64) unsigned char Input[BlockSize + Lane];

// The added field: the delimiter and the record's number of fields.
bool PutFieldCount(char delimiter, uint64_t fields) {
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + fields % 10);
        fields /= 10;
    } while (fields != 0);
    *--at = delimiter;
    return Put(at, static_cast<size_t>(end - at));
}

struct TMasks {
    uint64_t Quotes;
    uint64_t Delimiters;
    uint64_t LineFeeds;
};

TMasks ClassifyBytes(const unsigned char* lane, unsigned char delimiter) {
    TMasks masks{0, 0, 0};
    for (size_t i = 0; i < Lane; ++i) {
        const uint64_t bit = uint64_t{1} << i;
        masks.Quotes |= lane[i] == '"' ? bit : 0;
        masks.Delimiters |= lane[i] == delimiter ? bit : 0;
        masks.LineFeeds |= lane[i] == '\n' ? bit : 0;
    }
    return masks;
}

// Bit i set where an odd number of quotes stand at 0..i.
uint64_t PrefixParityBits(uint64_t quotes) {
    uint64_t parity = quotes;
    for (unsigned shift = 1; shift < 64; shift *= 2)
        parity ^= parity << shift;
    return parity;
}

// One of the two ways to the masks, chosen once for the whole run.
struct TBytewise {
    static TMasks Classify(const unsigned char* lane, unsigned char delimiter) {
        return ClassifyBytes(lane, delimiter);
    }
    static uint64_t Parity(uint64_t quotes) { return PrefixParityBits(quotes); }
};

#if defined(__x86_64__)
#define FLOOR_VECTOR __attribute__((target("avx2,pclmul,popcnt"))) inline

FLOOR_VECTOR uint64_t EqualMask(__m256i low, __m256i high, __m256i byte) {
    const auto lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
    const auto highBits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
    return lowBits | uint64_t{highBits} << 32;
}

struct TAvx2 {
    FLOOR_VECTOR static TMasks Classify(const unsigned char* lane, unsigned char delimiter) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane + 32));
        return {EqualMask(low, high, _mm256_set1_epi8('"')),
                EqualMask(low, high, _mm256_set1_epi8(static_cast<char>(delimiter))),
                EqualMask(low, high, _mm256_set1_epi8('\n'))};
    }
    // A carry-less multiply by all ones is the prefix XOR.
    FLOOR_VECTOR static uint64_t Parity(uint64_t quotes) {
        const __m128i product = _mm_clmulepi64_si128(
            _mm_set_epi64x(0, static_cast<int64_t>(quotes)), _mm_set1_epi8(-1), 0);
        return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
    }
};
#endif

// The state carried from one lane to the next.
struct TSplitter {
    unsigned char Delimiter;
    uint64_t InsideQuotes = 0; // all ones when a quoted field runs on
    uint64_t FieldsSoFar = 1;  // of the record not yet ended
    const unsigned char* RecordStart = nullptr;
};

// A record, its added field and its line end.
__attribute__((always_inline)) inline bool PutRecord(const TSplitter& splitter,
                                                     const unsigned char* lf) {
    const unsigned char* start = splitter.RecordStart;
    const unsigned char* lineEnd = lf > start && lf[-1] == '\r' ? lf - 1 : lf;
    const size_t size = static_cast<size_t>(lf + 1 - start);
    if (OutputUsed + size + 24 > BlockSize) {
        return Put(start, static_cast<size_t>(lineEnd - start)) &&
               PutFieldCount(static_cast<char>(splitter.Delimiter), splitter.FieldsSoFar) &&
               Put(lineEnd, static_cast<size_t>(lf + 1 - lineEnd));
    }
    std::memcpy(Output + OutputUsed, start, static_cast<size_t>(lineEnd - start));
    OutputUsed += static_cast<size_t>(lineEnd - start);
    PutFieldCount(static_cast<char>(splitter.Delimiter), splitter.FieldsSoFar);
    std::memcpy(Output + OutputUsed, lineEnd, static_cast<size_t>(lf + 1 - lineEnd));
    OutputUsed += static_cast<size_t>(lf + 1 - lineEnd);
    return true;
}

// Writes the records that end in Input[0, size); the rest of the last one
// stays for the next block, bar a CR at its very end, which is kept back in
// Input[0] as the LF that makes it a line end may come next.
template <typename Isa>
__attribute__((always_inline)) inline bool SplitBlock(TSplitter& splitter, size_t size,
                                                      size_t& carried) {
    splitter.RecordStart = Input;
    for (size_t at = 0; at < size; at += Lane) {
        const unsigned char* lane = Input + at;
        TMasks masks = Isa::Classify(lane, splitter.Delimiter);
        if (size - at < Lane) {
            const uint64_t valid = (uint64_t{1} << (size - at)) - 1;
            masks = {masks.Quotes & valid, masks.Delimiters & valid, masks.LineFeeds & valid};
        }
        const uint64_t inside = Isa::Parity(masks.Quotes) ^ splitter.InsideQuotes;
        splitter.InsideQuotes = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
        uint64_t delimiters = masks.Delimiters & ~inside;
        uint64_t lineFeeds = masks.LineFeeds & ~inside;
        while (lineFeeds != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(lineFeeds));
            const uint64_t before = (uint64_t{1} << bit) - 1;
            splitter.FieldsSoFar +=
                static_cast<uint64_t>(__builtin_popcountll(delimiters & before));
            delimiters &= ~before;
            if (!PutRecord(splitter, lane + bit))
                return false;
            splitter.FieldsSoFar = 1;
            splitter.RecordStart = lane + bit + 1;
            lineFeeds &= lineFeeds - 1;
        }
        splitter.FieldsSoFar += static_cast<uint64_t>(__builtin_popcountll(delimiters));
    }
    const unsigned char* const end = Input + size;
    carried = end > splitter.RecordStart && end[-1] == '\r' ? 1 : 0;
    if (!Put(splitter.RecordStart, static_cast<size_t>(end - splitter.RecordStart) - carried))
        return false;
    if (carried)
        Input[0] = '\r';
    return true;
}

#if defined(__x86_64__)
// Flattened, so that the masks are made inline with the vector instructions.
__attribute__((target("avx2,pclmul,popcnt"), flatten)) bool
SplitVector(TSplitter& splitter, size_t size, size_t& carried) {
    return SplitBlock<TAvx2>(splitter, size, carried);
}
#endif

bool Split(TSplitter& splitter, size_t size, size_t& carried, bool scalar) {
#if defined(__x86_64__)
    static const bool vector = !scalar && __builtin_cpu_supports("avx2") &&
                               __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("popcnt");
    if (vector)
        return SplitVector(splitter, size, carried);
#endif
    (void)scalar;
    return SplitBlock<TBytewise>(splitter, size, carried);
}

int Fail(const char* what) {
    std::fprintf(stderr, "FloorSplit: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    TSplitter splitter{','};
    bool scalar = false;
    int argument = 1;
    for (; argument < argc && argv[argument][0] == '-' && argv[argument][1] == '-'; ++argument) {
        if (std::strcmp(argv[argument], "--tab") == 0) {
            splitter.Delimiter = '\t';
        } else if (std::strcmp(argv[argument], "--scalar") == 0) {
            scalar = true;
        } else {
            std::fprintf(stderr, "usage: FloorSplit [--tab] [--scalar] [FILE]\n");
            return 2;
        }
    }
    const int input = argument < argc ? open(argv[argument], O_RDONLY) : STDIN_FILENO;
    if (input < 0)
        return Fail(argv[argument]);
    size_t carried = 0;
    bool recordOpen = false; // the last record read has no line end yet
    for (;;) {
        const ssize_t got = read(input, Input + carried, BlockSize - carried);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail("read error");
        }
        if (got == 0)
            break;
        const size_t size = carried + static_cast<size_t>(got);
        recordOpen = Input[size - 1] != '\n';
        if (!Split(splitter, size, carried, scalar))
            return Fail("write error");
    }
    // A last record without a line end gets its field too.
    if (recordOpen &&
        (!PutFieldCount(static_cast<char>(splitter.Delimiter), splitter.FieldsSoFar) ||
         !Put(Input, carried)))
        return Fail("write error");
    if (!Flush())
        return Fail("write error");
    return 0;
}
