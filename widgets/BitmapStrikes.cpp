#include "widgets/BitmapStrikes.h"

#include <cstddef>

namespace widgets {

bool HasBitmapStrike(std::span<const uint8_t> eblc, int pixels) {
    // A header of 8 bytes, its last 4 the number of strikes, big-endian;
    // then one 48-byte record a strike, whose byte 45 is its pixels an em
    // downwards.
    constexpr size_t Header = 8, Record = 48, PixelsDown = 45;
    if (eblc.size() < Header) {
        return false;
    }
    const uint32_t strikes = uint32_t{eblc[4]} << 24 | uint32_t{eblc[5]} << 16 |
                             uint32_t{eblc[6]} << 8 | uint32_t{eblc[7]};
    for (size_t i = 0; i < strikes && Header + (i + 1) * Record <= eblc.size(); ++i) {
        if (eblc[Header + i * Record + PixelsDown] == pixels) {
            return true;
        }
    }
    return false;
}

} // namespace widgets
