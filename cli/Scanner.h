#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// The bytes a scanner stops at: a flag per byte value, and the same as the
// vector paths compare them, a few ASCII bytes and, where double-byte
// characters matter, every GBK lead byte; Vector is false where the flags
// hold something else.
struct TStopBytes {
    bool Flags[256] = {};
    char Delimiter = ',';
    char Ascii[8] = {};
    size_t AsciiCount = 0;
    bool Leads = false;
    bool Vector = true;
};

// Finds the bytes a table's reader stops at (delimiters, quotes, line ends,
// escapes) 64 at a time: a block's bitmask of them is made once, with the
// processor's vector instructions where it has them, and each stop after
// that is a count of trailing zeros. What a stop means stays the reader's
// to decide, so the fields it finds are the same on every path.
class TStructuralScanner {
public:
    static constexpr size_t BlockSize = 64;

    // A block's stops, and which of them are the delimiter.
    struct TMasks {
        uint64_t Stops = 0;
        uint64_t Delimiters = 0;
    };

    // special: whether the reader stops at each byte value, the delimiter among them.
    TStructuralScanner(const bool (&special)[256], char delimiter);

    // The first special byte in data[at, size) that is not the delimiter, or
    // size when there is none. The delimiters on the way are handed to
    // fields(mask, base) a block's run at a time, bit i of mask standing for
    // one at base + i, without a look at each byte.
    template <typename TFields>
    size_t NextPastDelimiters(const char* data, size_t at, size_t size, TFields&& fields) {
        while (at < size) {
            const uintptr_t offset = reinterpret_cast<uintptr_t>(data + at) - blockBegin_;
            if (offset >= blockLength_) {
                Load(data + at, size - at);
                continue;
            }
            const uint64_t others = (block_.Stops & ~block_.Delimiters) >> offset;
            uint64_t delimiters = block_.Delimiters >> offset;
            if (others != 0) {
                delimiters &= (others & (~others + 1)) - 1; // those before the first other stop
            }
            if (delimiters != 0) {
                fields(delimiters, at);
            }
            if (others != 0) {
                return at + static_cast<size_t>(std::countr_zero(others));
            }
            at += blockLength_ - offset;
        }
        return size;
    }

    // The text moved or grew: no block seen so far may be used again.
    void Forget() { blockLength_ = 0; }

private:
    void Load(const char* data, size_t available) {
        blockBegin_ = reinterpret_cast<uintptr_t>(data);
        if (available < BlockSize) {
            LoadLast(data, available);
            return;
        }
        blockLength_ = BlockSize;
        block_ = masksOf_(stops_, data);
    }
    void LoadLast(const char* data, size_t available);

    TStopBytes stops_;
    TMasks (*masksOf_)(const TStopBytes&, const char* block) = nullptr;

    uintptr_t blockBegin_ = 0;
    size_t blockLength_ = 0;
    TMasks block_;
};

// Whether the vector paths are used where the processor has them (the
// default); off, the scanner and the UTF-8 check take their byte-at-a-time
// paths, which the fuzzer holds the vector ones to. Scanners made after the
// call follow it.
void UseVectorPaths(bool use);
// What UseVectorPaths last said, for the other vector paths to follow at once.
bool VectorPathsUsed();

// Whether text is UTF-8, by the processor's vector instructions; nothing
// where it has none that fit or they are switched off.
std::optional<bool> VectorUtf8Verdict(std::string_view text);

// How much of text, read as though it began after an ASCII byte, is
// checked with no fault found, a vector's width at a time: each byte before
// that point begins a character or continues one, as far as the bytes up to
// it tell. 0 where there are no vector instructions to do it with.
size_t VectorUtf8SoundPrefix(std::string_view text);

// How much of a GB18030 text that begins with a character is ASCII and
// pairs of the commonest kinds, a lead byte from firstLead to 0xF7 and a
// trail byte from 0xA1 to 0xFE (GB2312's hanzi from lead 0xB0, its
// punctuation and symbols and the rows left to users before them), checked
// in blocks of 64 bytes. It ends at a character's start before the first
// block that breaks the rule or where less than a block is left, and is 0
// without vector instructions to tell it by.
size_t VectorHanziPrefix(std::string_view text, uint8_t firstLead);

} // namespace cli
