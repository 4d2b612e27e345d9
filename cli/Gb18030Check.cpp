#include "cli/Encoding.h"
#include "cli/Scanner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace cli {

namespace {

constexpr unsigned FirstLead = 0x81;
constexpr unsigned LastLead = 0xFE;
constexpr unsigned Leads = LastLead - FirstLead + 1;
constexpr unsigned Euro = 0x80; // a lone 0x80, as code page 936 reads it

// A four-byte sequence is lead, digit, lead, digit; its place in that order
// is what GB18030 maps to a code point.
constexpr unsigned Digits = 10;
constexpr uint32_t FourByteSequences = Leads * Digits * Leads * Digits;
// 81 30 81 30 to 84 31 A4 39 stand for the rest of the Basic Multilingual
// Plane, in which converters differ (glibc leaves holes where characters got
// two-byte codes), so the converter is asked about each one; 90 30 81 30 to
// E3 32 9A 35 stand for the supplementary planes in order, with no gap, so
// its first and last decide for them all.
constexpr uint32_t BasicFourByteSequences = 39420;
constexpr uint32_t FirstSupplementary = 189000;
constexpr uint32_t SupplementaryCodePoints = 0x100000;
static_assert(FirstSupplementary + SupplementaryCodePoints <= FourByteSequences);

bool IsLead(unsigned byte) {
    return byte >= FirstLead && byte <= LastLead;
}

bool IsDigit(unsigned byte) {
    return byte >= '0' && byte <= '9';
}

std::string FourByteSequence(uint32_t index) {
    return {static_cast<char>(FirstLead + index / (Digits * Leads * Digits)),
            static_cast<char>('0' + index / (Leads * Digits) % Digits),
            static_cast<char>(FirstLead + index / Digits % Leads),
            static_cast<char>('0' + index % Digits)};
}

// The converter's word on each character, asked for when the character first
// shows and kept: a table uses a few hundred of the 32,000 double-byte
// characters, and asking about all of them would cost more than checking a
// small table (glibc's iconv takes about 85 ns a call, 3 ms for them all).
template <size_t Size> class TVerdicts {
public:
    template <typename Character> bool Valid(size_t index, Character character) const {
        const uint64_t bit = uint64_t{1} << index % 64;
        if ((converts_[index / 64].load(std::memory_order_relaxed) & bit) != 0) {
            return true;
        }
        // Asked already, perhaps by another thread since the look above.
        if ((known_[index / 64].load(std::memory_order_acquire) & bit) != 0) {
            return (converts_[index / 64].load(std::memory_order_relaxed) & bit) != 0;
        }
        return Learn(index, character);
    }
    // Whether the converter is known to take the character, without asking it.
    bool KnownValid(size_t index) const {
        return ((converts_[index / 64].load(std::memory_order_relaxed) >> index % 64) & 1) != 0;
    }

private:
    // Out of line, so that the loop over a table's known characters carries
    // no string and no call to the converter.
    template <typename Character>
    [[gnu::noinline]] bool Learn(size_t index, Character character) const {
        const bool converts = ChineseConverts(character());
        const uint64_t bit = uint64_t{1} << index % 64;
        if (converts) {
            converts_[index / 64].fetch_or(bit, std::memory_order_relaxed);
        }
        known_[index / 64].fetch_or(bit, std::memory_order_release); // after the verdict
        return converts;
    }

    // A bit per character, so that those a table uses stay in the cache:
    // whether it converts, and whether the converter was asked.
    static constexpr size_t Words = (Size + 63) / 64;
    mutable std::array<std::atomic<uint64_t>, Words> converts_{};
    mutable std::array<std::atomic<uint64_t>, Words> known_{};
};

// What the system's converter takes, learnt from it, so that the check
// agrees with it wherever it runs: GBK alone on Wine, GB18030 with or without
// the holes a given C library leaves.
class TGb18030Check {
public:
    TGb18030Check() {
        std::string ascii(0x80, '\0');
        for (unsigned byte = 0; byte < 0x80; ++byte) {
            ascii[byte] = static_cast<char>(byte);
        }
        asciiValid_ = ChineseConverts(ascii);
        // The commonest pairs, GB2312's hanzi, asked about in one text: where
        // the converter takes them all, a block of them needs no look at each.
        // So too for the rows before them, punctuation and symbols ("、",
        // "：", "（") and those left to users, where it takes all of those:
        // GB18030 does, GBK leaves holes in them.
        hanziValid_ = ChineseConverts(Pairs(FirstHanziLead, LastHanziLead));
        firstVectorLead_ =
            hanziValid_ && ChineseConverts(Pairs(FirstSymbolLead, FirstHanziLead - 1))
                ? FirstSymbolLead
                : FirstHanziLead;
        hasFourByte_ = ChineseConverts(FourByteSequence(0));
        hasSupplementary_ =
            hasFourByte_ && ChineseConverts(FourByteSequence(FirstSupplementary)) &&
            ChineseConverts(FourByteSequence(FirstSupplementary + SupplementaryCodePoints - 1));
    }

    bool IsValid(std::string_view text) const { return ValidPrefix<false>(text) == text.size(); }

    // With LineEndsAlone, a pair whose second byte is a line end is taken
    // for no character, whatever the converter says of it, so that a line
    // end is always a character of its own.
    template <bool LineEndsAlone> size_t ValidPrefix(std::string_view text) const {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        const size_t size = text.size();
        size_t at = asciiValid_ ? PastValidBlocks<LineEndsAlone>(data, size) : 0;
        while (true) {
            if (asciiValid_) {
                at = PastAscii(data, at, size);
            }
            if (at == size) {
                return at;
            }
            // A run of characters, most of them pairs, before the next ASCII.
            do {
                const size_t length = CheckedLength<LineEndsAlone>(data, at, size);
                if (length == 0) {
                    return at;
                }
                at += length;
            } while (at < size && (data[at] >= 0x80 || !asciiValid_));
        }
    }

private:
    static constexpr size_t BlockSize = 64;
    static constexpr unsigned FirstSymbolLead = 0xA1;
    static constexpr unsigned FirstHanziLead = 0xB0;
    static constexpr unsigned LastHanziLead = 0xF7;

    // Every pair of GB2312's form (trail byte 0xA1 to 0xFE) with a lead in [first, last].
    static std::string Pairs(unsigned first, unsigned last) {
        std::string pairs;
        for (unsigned lead = first; lead <= last; ++lead) {
            for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
                pairs += {static_cast<char>(lead), static_cast<char>(trail)};
            }
        }
        return pairs;
    }

    template <bool LineEndsAlone>
    size_t CheckedLength(const unsigned char* data, size_t at, size_t size) const {
        const size_t length = ValidCharacterLength(data, at, size);
        const bool lineEndInside =
            LineEndsAlone && length == 2 && (data[at + 1] == '\n' || data[at + 1] == '\r');
        return lineEndInside ? 0 : length;
    }

    // Valid characters from the start, a block of 64 bytes at a time, with
    // ASCII valid: the block's bytes from 0x80 up are found at once as a bit
    // mask, and only the characters that begin at them are looked at, with
    // no stop at the end of each run of them. Where it stopped: at the first
    // character that is not valid, or where a block or less is left.
    template <bool LineEndsAlone>
    size_t PastValidBlocks(const unsigned char* data, size_t size) const {
        if constexpr (std::endian::native != std::endian::little) {
            return 0;
        }
        size_t at = 0;
        // One more byte than the block: the second of a pair at its end.
        while (size - at > BlockSize) {
            if (hanziValid_) {
                at += VectorHanziPrefix({reinterpret_cast<const char*>(data + at), size - at},
                                        static_cast<uint8_t>(firstVectorLead_));
                if (size - at <= BlockSize) {
                    break;
                }
            }
            const size_t block = at;
            const uint64_t high = HighBits(data + block);
            at = PastKnownPairs(data, block, high);
            if (at == 0) {
                at = PastValidCharacters<LineEndsAlone>(data, block, high, size);
                if (at == 0) {
                    return CharacterNotValid<LineEndsAlone>(data, block, high, size);
                }
            }
        }
        return at;
    }

    // Where the block's characters end when all those beyond ASCII are
    // pairs that are known to be valid, with a trail byte from 0x40 up; 0
    // otherwise. No branch for each pair: one verdict for the whole block.
    size_t PastKnownPairs(const unsigned char* data, size_t block, uint64_t high) const {
        size_t end = block + BlockSize;
        bool known = true;
        while (high != 0) {
            const auto offset = static_cast<unsigned>(std::countr_zero(high));
            const size_t begin = block + offset;
            const unsigned lead = data[begin] - FirstLead; // wraps around below a lead
            const unsigned trail = data[begin + 1];
            known &= (lead < Leads) & (trail >= 0x40) &
                     pairs_.KnownValid(std::min(lead, Leads - 1) * 256 + trail);
            high &= ~(uint64_t{3} << offset);
            end = std::max(end, begin + 2);
        }
        return known ? end : 0;
    }

    // The same, a character at a time, asking the converter where it must;
    // 0 when one of the characters is not valid.
    template <bool LineEndsAlone>
    size_t PastValidCharacters(const unsigned char* data, size_t block, uint64_t high,
                               size_t size) const {
        size_t end = block + BlockSize;
        while (high != 0) {
            const auto offset = static_cast<unsigned>(std::countr_zero(high));
            const size_t begin = block + offset;
            const size_t length = CheckedLength<LineEndsAlone>(data, begin, size);
            if (length == 0) {
                return 0;
            }
            // The character's own bytes begin no character; its last
            // may lie in the next block, which then starts after it.
            high &= ~(((uint64_t{1} << length) - 1) << offset);
            end = std::max(end, begin + length);
        }
        return end;
    }

    // Where the first character of the block that is not valid begins.
    template <bool LineEndsAlone>
    size_t CharacterNotValid(const unsigned char* data, size_t block, uint64_t high,
                             size_t size) const {
        while (true) {
            const auto offset = static_cast<unsigned>(std::countr_zero(high));
            const size_t length = CheckedLength<LineEndsAlone>(data, block + offset, size);
            if (length == 0) {
                return block + offset;
            }
            high &= ~(((uint64_t{1} << length) - 1) << offset);
        }
    }

    // Bit i set where block[i] is 0x80 or above, on a little-endian processor.
    static uint64_t HighBits(const unsigned char* block) {
        uint64_t bits = 0;
        for (unsigned word = 0; word < BlockSize / 8; ++word) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, block + 8 * word, 8);
            // The multiplication moves each byte's top bit into the top byte, in order.
            const uint64_t gathered = ((bytes & 0x8080808080808080u) * 0x0002040810204081u) >> 56;
            bits |= gathered << (8 * word);
        }
        return bits;
    }

    // The first byte from at on that is not ASCII, eight bytes at a time
    // through most of any table; size when there is none.
    static size_t PastAscii(const unsigned char* data, size_t at, size_t size) {
        if constexpr (std::endian::native == std::endian::little) {
            for (; at + 8 <= size; at += 8) {
                uint64_t block = 0;
                std::memcpy(&block, data + at, 8);
                const uint64_t high = block & 0x8080808080808080u;
                if (high != 0) {
                    return at + static_cast<size_t>(std::countr_zero(high)) / 8;
                }
            }
        }
        while (at < size && data[at] < 0x80) {
            ++at;
        }
        return at;
    }

    // How many bytes the valid character at data[at] takes; 0 where the
    // bytes there are no valid character.
    size_t ValidCharacterLength(const unsigned char* data, size_t at, size_t size) const {
        const unsigned lead = data[at];
        if (!IsLead(lead)) {
            return IsValidSingle(lead) ? 1 : 0;
        }
        if (at + 1 >= size) {
            return 0;
        }
        const unsigned second = data[at + 1];
        if (hasFourByte_ && IsDigit(second)) {
            return at + 3 < size && IsValidFourByte(data + at) ? 4 : 0;
        }
        return IsValidPair(lead, second) ? 2 : 0;
    }

    bool IsValidSingle(unsigned byte) const {
        // Gb18030ToUtf8 reads a lone 0x80 itself.
        return byte == Euro ||
               singles_.Valid(byte, [byte] { return std::string(1, static_cast<char>(byte)); });
    }

    bool IsValidPair(unsigned lead, unsigned trail) const {
        return pairs_.Valid((lead - FirstLead) * 256 + trail, [lead, trail] {
            return std::string{static_cast<char>(lead), static_cast<char>(trail)};
        });
    }

    bool IsValidFourByte(const unsigned char* bytes) const {
        if (!IsLead(bytes[2]) || !IsDigit(bytes[3])) {
            return false;
        }
        const uint32_t index = (((bytes[0] - FirstLead) * Digits + (bytes[1] - '0')) * Leads +
                                (bytes[2] - FirstLead)) *
                                   Digits +
                               (bytes[3] - '0');
        if (index < BasicFourByteSequences) {
            return basicFourByte_.Valid(index, [index] { return FourByteSequence(index); });
        }
        return hasSupplementary_ && index >= FirstSupplementary &&
               index - FirstSupplementary < SupplementaryCodePoints;
    }

    TVerdicts<256> singles_;
    TVerdicts<Leads * 256> pairs_;
    TVerdicts<BasicFourByteSequences> basicFourByte_;
    bool asciiValid_ = false;
    bool hasFourByte_ = false;
    bool hasSupplementary_ = false;
    bool hanziValid_ = false;                   // each pair that VectorHanziPrefix takes
    unsigned firstVectorLead_ = FirstHanziLead; // the lead it takes them from
};

const TGb18030Check& Gb18030Check() {
    static const TGb18030Check check;
    return check;
}

} // namespace

bool IsValidGb18030(std::string_view text) {
    return Gb18030Check().IsValid(text);
}

size_t Gb18030SoundPrefix(std::string_view text) {
    return Gb18030Check().ValidPrefix<true>(text);
}

} // namespace cli
