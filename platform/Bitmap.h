#pragma once
// A pixel section: the stand-in for a device-independent bitmap. It owns
// zero-filled pixel memory of stride x height bytes, and the
// header a bitmap file or a painter needs (PaintView.h paints on one) (size, bit count, resolution, the
// grey palette of 8-bit sections). Rows are stored bottom-up.
#include <cstddef>
#include <cstdint>

struct TqBitmapRec {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 0;      // 8, 24 or 32
  int32_t stride = 0;        // bytes per row, a multiple of 4
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint8_t* bits = nullptr;   // first byte of the bottom row
  size_t size = 0;           // stride x height
};

namespace platform {

// Row stride of a section: bits per row rounded up to whole 32-bit words.
int64_t SectionStride(int64_t width, int32_t bitCount);

// Pixels per metre for a resolution in dots per inch, the value taken as
// unsigned and truncated, as bitmap headers store it.
int32_t DpiToPelsPerMeter(int32_t dpi);

// Creates a zero-filled section; null when the size is not representable or
// memory cannot be had. Width and height must be positive.
TqBitmapRec* CreateSection(int32_t width, int32_t height, int32_t bitCount, int32_t xDpi, int32_t yDpi);

void DeleteSection(TqBitmapRec* section);

}  // namespace platform
