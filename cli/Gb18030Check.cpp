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
    template <typename Character> bool Valid(size_t index, const Character& character) const {
        std::atomic<uint8_t>& known = verdicts_[index];
        uint8_t verdict = known.load(std::memory_order_relaxed);
        if (verdict == Unknown) {
            verdict = ChineseConverts(character()) ? Converts : Fails;
            known.store(verdict, std::memory_order_relaxed);
        }
        return verdict == Converts;
    }

private:
    enum : uint8_t { Unknown, Converts, Fails };
    mutable std::array<std::atomic<uint8_t>, Size> verdicts_{};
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
        for (size_t at = 0; at < size;) {
            // Eight ASCII bytes at a time, most of any table, and then straight
            // to the first byte that is not.
            if (asciiValid_ && at + 8 <= size) {
                uint64_t block = 0;
                std::memcpy(&block, data + at, 8);
                const uint64_t high = block & 0x8080808080808080u;
                if (high == 0) {
                    at += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little) {
                    at += static_cast<size_t>(std::countr_zero(high)) / 8;
                }
            }
            const unsigned lead = data[at];
            if (!IsLead(lead)) {
                if (!IsValidSingle(lead)) {
                    return false;
                }
                ++at;
                continue;
            }
            if (at + 1 >= size) {
                return false;
            }
            const unsigned second = data[at + 1];
            if (hasFourByte_ && IsDigit(second)) {
                if (at + 3 >= size || !IsValidFourByte(data + at)) {
                    return false;
                }
                at += 4;
                continue;
            }
            if (!IsValidPair(lead, second)) {
                return false;
            }
            at += 2;
        }
        return true;
    }

private:
    bool IsValidSingle(unsigned byte) const {
        // Gb18030ToUtf8 reads a lone 0x80 itself.
        return byte == Euro ||
               singles_.Valid(byte, [&] { return std::string(1, static_cast<char>(byte)); });
    }

    bool IsValidPair(unsigned lead, unsigned trail) const {
        return pairs_.Valid((lead - FirstLead) * 256 + trail, [&] {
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
            return basicFourByte_.Valid(index, [&] { return FourByteSequence(index); });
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
