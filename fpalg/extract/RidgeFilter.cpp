/*
 * Enhances and then binarises the ridges in place. Each foreground pixel is replaced by the
 * response of a 7 x 7 kernel chosen by its block's orientation code. It is then compared with the
 * mean of ten samples about two pixels to either side across the ridge. OriginalRows keeps the
 * unfiltered rows above the current one, so each pass reads what a separate input buffer would
 * hold.
 */
#include "RidgeFilter.h"

#include <algorithm>

#include "OriginalRows.h"

namespace zv {
namespace {

// Positive rows lie along the ridge and negative ones three rows off it. The weights sum to 512
// (-79 x 2 + 36 x 2 + 177 x 2 + 244), which the shift by 9 in EnhanceRidges divides out.
constexpr RidgeKernel kHorizontal = {{
    {-9, -11, -13, -13, -13, -11, -9},
    {4, 5, 6, 6, 6, 5, 4},
    {20, 25, 29, 29, 29, 25, 20},
    {27, 34, 40, 42, 40, 34, 27},
    {20, 25, 29, 29, 29, 25, 20},
    {4, 5, 6, 6, 6, 5, 4},
    {-9, -11, -13, -13, -13, -11, -9},
}};

// Codes 2..4 lay the same weights towards the diagonal, and each of these kernels also sums to
// 512.
constexpr RidgeKernel kCode2 = {{
    {-11, -13, -13, -13, -11, -9, 4},
    {-9, 6, 6, 6, 5, 25, 20},
    {4, 5, 29, 29, 29, 34, 27},
    {20, 25, 40, 42, 40, 25, 20},
    {27, 34, 29, 29, 29, 5, 4},
    {20, 25, 5, 6, 6, 6, -9},
    {4, -9, -11, -13, -13, -13, -11},
}};

constexpr RidgeKernel kCode3 = {{
    {-13, -13, -11, -9, 4, 20, 27},
    {-13, 6, 6, 5, 25, 34, 20},
    {-11, 6, 29, 29, 40, 25, 4},
    {-9, 5, 29, 42, 29, 5, -9},
    {4, 25, 40, 29, 29, 6, -11},
    {20, 34, 25, 5, 6, 6, -13},
    {27, 20, 4, -9, -11, -13, -13},
}};

constexpr RidgeKernel kCode4 = {{
    {-11, -9, 4, 20, 27, 20, 4},
    {-13, 6, 5, 25, 34, 25, -9},
    {-13, 6, 29, 40, 29, 5, -11},
    {-13, 6, 29, 42, 29, 6, -13},
    {-11, 5, 29, 40, 29, 6, -13},
    {-9, 25, 34, 25, 5, 6, -13},
    {4, 20, 27, 20, 4, -9, -11},
}};

// Transposing and mirroring only move weights, so the sum of 512 holds for codes 5..8 too.
constexpr RidgeKernel Transposed(const RidgeKernel& k) {
  RidgeKernel t{};
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) t[r][c] = k[c][r];
  }
  return t;
}

constexpr RidgeKernel Mirrored(const RidgeKernel& k) {
  RidgeKernel m{};
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) m[r][c] = k[r][6 - c];
  }
  return m;
}

// The filters for codes 5..8 are the others turned over: vertical ridges
// are horizontal ones transposed, and 112.5..157.5 mirror 22.5..67.5.
constexpr std::array<RidgeKernel, 9> kKernels = {
    RidgeKernel{},      kHorizontal,       kCode2,           kCode3,           kCode4,
    Transposed(kHorizontal), Mirrored(kCode4), Mirrored(kCode3), Mirrored(kCode2),
};

struct Offset {
  int8_t dx;
  int8_t dy;
};

// Ten samples about two pixels away on both sides across the ridge.
constexpr Offset kAcrossRidge[9][10] = {
    {},
    {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}, {2, 2}},
    {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {2, 1}, {-1, 2}, {0, 2}, {1, 2}, {2, 2}},
    {{-2, -2}, {-1, -2}, {0, -2}, {-2, -1}, {-2, 0}, {2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
    {{-2, -2}, {-1, -2}, {-2, -1}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1}, {2, 1}, {1, 2}, {2, 2}},
    {{-2, -2}, {2, -2}, {-2, -1}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1}, {2, 1}, {-2, 2}, {2, 2}},
    {{1, -2}, {2, -2}, {-2, -1}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1}, {2, 1}, {-2, 2}, {-1, 2}},
    {{0, -2}, {1, -2}, {2, -2}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1}, {-2, 2}, {-1, 2}, {0, 2}},
    {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}, {-2, 1}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}},
};

}  // namespace

// No range check: code must lie in 0..8.
const RidgeKernel& RidgeKernelFor(int code) { return kKernels[static_cast<size_t>(code)]; }

void EnhanceRidges(const ImageView& image, const BlockMap& map) {
  const int m = kCanvasMargin;
  if (image.width > kCanvasWidth) return;
  // Keeps row y and the three above it; rows below y are not written yet and are read from the
  // image.
  OriginalRows<3> original(image);
  for (int y = m; y < image.height - m; ++y) {
    original.save(y);
    const uint8_t* rows[7];
    for (int r = 0; r < 7; ++r) rows[r] = original.row(y - 3 + r);
    uint8_t* out = image.row(y);
    for (int x = m; x < image.width - m; ++x) {
      // Background pixels and the margin keep their value. The kernel reads three rows and columns
      // on each side, so the margin must leave that room.
      const int code = map.ofPixel(x, y);
      if (code == 0) continue;
      const RidgeKernel& kernel = kKernels[static_cast<size_t>(code)];
      int32_t t = 0;
      for (int r = 0; r < 7; ++r) {
        const uint8_t* p = rows[r] + x - 3;
        for (int c = 0; c < 7; ++c) t += kernel[r][c] * p[c];
      }
      // Negative responses clip to 0; the rest is divided by 512 and capped at 255.
      out[x] = t <= 0 ? 0 : static_cast<uint8_t>(std::min(t >> 9, 255));
    }
  }
}

void BinarizeRidges(const ImageView& image, const BlockMap& map) {
  const int m = kCanvasMargin;
  if (image.width > kCanvasWidth) return;
  // The across-ridge offsets reach two rows up and down.
  OriginalRows<2> original(image);
  for (int y = m; y < image.height - m; ++y) {
    original.save(y);
    const uint8_t* rows[5];
    for (int r = 0; r < 5; ++r) rows[r] = original.row(y - 2 + r);
    uint8_t* out = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      // Unlike EnhanceRidges, this writes every pixel of the row, and margin columns and
      // background become 0.
      const int code = (x < m || x >= image.width - m) ? 0 : map.ofPixel(x, y);
      if (code == 0) {
        out[x] = 0;
        continue;
      }
      int32_t sum = 0;
      for (const Offset& o : kAcrossRidge[code]) sum += rows[2 + o.dy][x + o.dx];
      // 205 / 2048 is just over 1/10, so this is about the mean of the ten samples: a sum of 1000
      // gives 100.
      const int mean = (sum * 205) >> 11;
      const int p = rows[2][x];
      // A ridge pixel is one at least as bright as its surroundings across the ridge, and a zero
      // pixel never counts.
      out[x] = (p >= mean && p > 0) ? 1 : 0;
    }
  }
  // The top and bottom margin rows are cleared, so the whole image ends up 0 or 1.
  for (int y = 0; y < image.height; ++y) {
    if (y >= m && y < image.height - m) continue;
    std::fill(image.row(y), image.row(y) + image.width, uint8_t{0});
  }
}

}  // namespace zv
