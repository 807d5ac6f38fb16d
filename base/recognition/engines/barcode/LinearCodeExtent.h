#pragma once
// How far a linear code reaches across the scan lines that read it: the
// decoder reports the few lines it read, the rest of the bars lie on the
// neighbouring lines that still cross as many edges.
#include <cstdint>

namespace tq::engines {

// A rectangle in pixels, right and bottom exclusive.
struct PixelBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// 8-bit grey rows top-down.
struct GreyView {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// The box of a linear code read along `lines` (the box of the scan lines
// that decoded it, inside the picture): the lines are widened row by row
// (column by column for lines that run down the picture) for as long as a
// line crosses at least half as many dark-light edges as the middle one.
PixelBox LinearCodeExtent(const GreyView& picture, const PixelBox& lines);

}  // namespace tq::engines
