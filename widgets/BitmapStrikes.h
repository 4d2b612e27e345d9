#pragma once

#include <cstdint>
#include <span>

namespace widgets {

// Whether a face's EBLC table (where its embedded bitmaps lie) lists a strike
// drawn for this many pixels an em, as the Song faces carry from 11 to 16
// pixels. A text drawn from them at such a size is as sharp as Windows draws
// 宋体; smoothed outlines there grey the thin strokes away.
bool HasBitmapStrike(std::span<const uint8_t> eblc, int pixels);

} // namespace widgets
