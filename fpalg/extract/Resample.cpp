#include "Resample.h"

#include <cstring>

#include "Canvas.h"
#include "fpalg/Extraction.h"

namespace zv {
namespace {

constexpr int kStep = 93;  // source pixels per output pixel, in 1/128
constexpr int kWideWidth = 209;
constexpr int kTallHeight = 275;
constexpr int kLeft = 3;
constexpr int kTop = 6;

inline uint8_t Blend(int a, int b, int f) { return static_cast<uint8_t>((b * f + a * (128 - f)) >> 7); }

}  // namespace

void ResampleSensorImage(uint8_t* canvas) {
  // Widen every row to 209 pixels. Rows go bottom-up and pixels right to
  // left, so each write lands where no source pixel still to be read lies.
  for (int r = kSensorHeight - 1; r >= 0; --r) {
    const uint8_t* src = canvas + r * kSensorWidth;
    uint8_t* dst = canvas + r * kWideWidth;
    dst[kWideWidth - 1] = src[kSensorWidth - 1];
    for (int i = kWideWidth - 2; i >= 0; --i) {
      const int s = kStep * i;
      const int k = s >> 7;
      dst[i] = Blend(src[k], src[k + 1], s & 127);
    }
  }
  // Stretch to 275 rows straight into place on the canvas, bottom-up for the
  // same reason.
  for (int j = kTallHeight - 1; j >= 0; --j) {
    uint8_t* dst = canvas + (j + kTop) * kCanvasWidth + kLeft;
    if (j == kTallHeight - 1) {
      std::memmove(dst, canvas + (kSensorHeight - 1) * kWideWidth, kWideWidth);
      continue;
    }
    const int s = kStep * j;
    const int k = s >> 7;
    const int f = s & 127;
    const uint8_t* upper = canvas + k * kWideWidth;
    const uint8_t* lower = upper + kWideWidth;
    for (int c = 0; c < kWideWidth; ++c) dst[c] = Blend(upper[c], lower[c], f);
  }
  std::memset(canvas, 255, kTop * kCanvasWidth);
  const int bottom = kTop + kTallHeight;
  std::memset(canvas + bottom * kCanvasWidth, 255, (kCanvasHeight - bottom) * kCanvasWidth);
  for (int y = kTop; y < bottom; ++y) {
    uint8_t* row = canvas + y * kCanvasWidth;
    std::memset(row, 255, kLeft);
    std::memset(row + kLeft + kWideWidth, 255, kCanvasWidth - kLeft - kWideWidth);
  }
}

}  // namespace zv
