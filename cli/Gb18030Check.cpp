#include "cli/Encoding.h"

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
        hasFourByte_ = ChineseConverts(FourByteSequence(0));
        hasSupplementary_ =
            hasFourByte_ && ChineseConverts(FourByteSequence(FirstSupplementary)) &&
            ChineseConverts(FourByteSequence(FirstSupplementary + SupplementaryCodePoints - 1));
    }

    bool IsValid(std::string_view text) const {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        const size_t size = text.size();
        size_t at = 0;
        while (true) {
            if (asciiValid_) {
                at = PastAscii(data, at, size);
            }
            if (at == size) {
                return true;
            }
            // A run of characters, most of them pairs, before the next ASCII.
            do {
                const size_t length = ValidCharacterLength(data, at, size);
                if (length == 0) {
                    return false;
                }
                at += length;
            } while (at < size && (data[at] >= 0x80 || !asciiValid_));
        }
    }

private:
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
};

} // namespace

bool IsValidGb18030(std::string_view text) {
    static const TGb18030Check check;
    return check.IsValid(text);
}

} // namespace cli
