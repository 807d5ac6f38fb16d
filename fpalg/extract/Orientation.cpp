/*
 * Estimates one ridge orientation code per foreground block. Sobel gradients of each inner block
 * are summed into doubled-angle components and turned into cosine and sine planes. Each plane is
 * median-smoothed on its own, and the pair is then turned back into a code written into the block
 * map. Doubling the angle lets gradients of opposite sign on the two flanks of a ridge add up
 * instead of cancelling.
 */
#include "Orientation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fpalg/Numeric.h"

namespace zv {
namespace {

// Planes start at this fixed value, so a median window that reaches a block with no estimate
// always sees the same number there.
constexpr uint8_t kUnsetPlane = 200;

// Reads one pixel beyond the block on every side, so the block must not touch the image edge.
void BlockGradientSums(const ImageView& image, int x0, int y0, int32_t& vxy, int32_t& vd) {
  vxy = 0;
  vd = 0;
  for (int y = y0; y < y0 + kBlockSize; ++y) {
    const uint8_t* n = image.row(y - 1);
    const uint8_t* c = image.row(y);
    const uint8_t* s = image.row(y + 1);
    for (int x = x0; x < x0 + kBlockSize; ++x) {
      const int gx = (2 * (c[x + 1] - c[x - 1]) + n[x + 1] + s[x + 1] - n[x - 1] - s[x - 1]) >> 2;
      const int gy = (2 * (s[x] - n[x]) + s[x - 1] + s[x + 1] - n[x - 1] - n[x + 1]) >> 2;
      // After the divide by 4, these sums are the gradient power times sin 2a and cos 2a of the
      // gradient direction a.
      vxy += 2 * gx * gy;
      vd += gx * gx - gy * gy;
    }
  }
}

// 5 x 5 block median of a plane, over the inner blocks whose map entry is
// set; every other block keeps its value.
void MedianSmooth(uint8_t* plane, const BlockMap& map) {
  // Medians read this copy, so a block already smoothed does not feed its neighbours' windows.
  std::array<uint8_t, kMaxBlocks> before{};
  std::memcpy(before.data(), plane, static_cast<size_t>(map.cols) * map.rows);
  std::array<uint8_t, 25> window{};
  // Only blocks with two blocks of room on every side get a full 5 x 5 window.
  for (int row = 2; row < map.rows - 2; ++row) {
    for (int col = 2; col < map.cols - 2; ++col) {
      if (map.at(col, row) == 0) continue;
      int i = 0;
      for (int dr = -2; dr <= 2; ++dr) {
        for (int dc = -2; dc <= 2; ++dc) window[i++] = before[(row + dr) * map.cols + col + dc];
      }
      // Partial sort: element 12 of 25 is the median.
      std::nth_element(window.begin(), window.begin() + 12, window.end());
      plane[row * map.cols + col] = window[12];
    }
  }
}

}  // namespace

void BlockGradientPlanes(int32_t vxy, int32_t vd, uint8_t& cosPlane, uint8_t& sinPlane) {
  if (vd == 0) {
    cosPlane = 100;
    sinPlane = vxy < 0 ? 200 : 0;
    return;
  }
  // The atan gives 2a only within -90..90. When vd is negative, cos 2a is negative, and the scale
  // of -100 flips both planes to the other half-turn: vxy = 0, vd = -5 gives cosPlane 200,
  // sinPlane 100, that is 2a = 180.
  const int16_t angle = AtanDeg(static_cast<float>(vxy) / static_cast<float>(vd));
  const float scale = vd < 0 ? -100.0f : 100.0f;
  cosPlane = static_cast<uint8_t>(100 - TruncToInt(CosDeg(angle) * scale));
  sinPlane = static_cast<uint8_t>(100 - TruncToInt(SinDeg(angle) * scale));
}

int OrientationCodeFromPlanes(int cosPlane, int sinPlane) {
  int t = 0;
  // With cosPlane at 100, t is -90 or 90, so v is -100 or 100 and the code is 3 or 7.
  if (cosPlane == 100) {
    t = sinPlane < 100 ? -90 : 90;
  } else {
    t = AtanDeg(static_cast<float>(sinPlane - 100) / static_cast<float>(cosPlane - 100));
    // The planes hold the negated cosine and sine, so t is the gradient's doubled angle plus 180,
    // and t / 2 is the ridge direction at right angles to the gradient.
    if (cosPlane < 100) t += 180;
  }
  // Tangent thresholds split the half-turn into the eight codes. Example: horizontal ridges give
  // cosPlane 200, sinPlane 100, then t = 0, v = 0 and code 1.
  const int v = TruncToInt(TanDeg(static_cast<int16_t>(t / 2)) * 100.0f);
  if (v < -400) return 5;
  if (v < -133) return 4;
  if (v < -75) return 3;
  if (v < -25) return 2;
  if (v < 25) return 1;
  if (v < 75) return 8;
  if (v < 133) return 7;
  if (v < 400) return 6;
  return 5;
}

void ComputeOrientationField(const ImageView& image, const BlockMap& map) {
  std::array<uint8_t, kMaxBlocks> cosPlane;
  std::array<uint8_t, kMaxBlocks> sinPlane;
  cosPlane.fill(kUnsetPlane);
  sinPlane.fill(kUnsetPlane);
  // Too large a grid leaves the map unchanged.
  if (map.cols > kMaxBlockCols || map.rows > kMaxBlockRows) return;
  for (int row = 1; row < map.rows - 1; ++row) {
    for (int col = 1; col < map.cols - 1; ++col) {
      if (map.at(col, row) == 0) continue;
      int32_t vxy = 0;
      int32_t vd = 0;
      BlockGradientSums(image, col * kBlockSize, row * kBlockSize, vxy, vd);
      const size_t i = static_cast<size_t>(row) * map.cols + col;
      BlockGradientPlanes(vxy, vd, cosPlane[i], sinPlane[i]);
    }
  }
  MedianSmooth(cosPlane.data(), map);
  MedianSmooth(sinPlane.data(), map);
  // Background blocks stay 0, and the outermost ring of blocks keeps whatever the map held.
  for (int row = 1; row < map.rows - 1; ++row) {
    for (int col = 1; col < map.cols - 1; ++col) {
      if (map.at(col, row) == 0) continue;
      const size_t i = static_cast<size_t>(row) * map.cols + col;
      map.at(col, row) = static_cast<uint8_t>(OrientationCodeFromPlanes(cosPlane[i], sinPlane[i]));
    }
  }
}

}  // namespace zv
