/*
 * Inverts the grey image, levels its mean and spread, and applies a 3 x 3 smoothing, all measured
 * or filtered inside the 8-pixel margin. Each step rewrites the pixels in place.
 */
#include "Contrast.h"

#include <algorithm>

#include "OriginalRows.h"
#include "fpalg/Numeric.h"

namespace zv {
namespace {

constexpr uint32_t kTargetVarianceScaled = 58982400u;  // (60 * 128)^2
constexpr int32_t kMaxGain = 16384;
constexpr int kTargetMean = 120;

}  // namespace

void InvertImage(const ImageView& image) {
  const size_t n = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) image.pixels[i] = static_cast<uint8_t>(255 - image.pixels[i]);
}

int NormalizeContrast(const ImageView& image) {
  const int m = kCanvasMargin;
  if (image.width <= 2 * m || image.height <= 2 * m) return 0;
  const uint64_t count = static_cast<uint64_t>(image.width - 2 * m) * (image.height - 2 * m);
  uint64_t sum = 0;
  for (int y = m; y < image.height - m; ++y) {
    for (int x = m; x < image.width - m; ++x) sum += image.at(x, y);
  }
  const int mean = static_cast<uint8_t>(sum / count);
  uint64_t squares = 0;
  for (int y = m; y < image.height - m; ++y) {
    for (int x = m; x < image.width - m; ++x) {
      const int64_t d = image.at(x, y) - mean;
      squares += static_cast<uint64_t>(d * d);
    }
  }
  const uint32_t variance = static_cast<uint32_t>(squares / count);
  if (variance == 0) return 0;
  // The gain is 128 times the wanted deviation over the measured one, since its square is (60 *
  // 128)^2 / variance. For example, variance 900 (deviation 30) gives 58982400 / 900 = 65536,
  // whose square root is 256, so every deviation from the mean doubles.
  const int32_t gain = std::min(IntSqrt(static_cast<int32_t>(kTargetVarianceScaled / variance)), kMaxGain);
  const size_t n = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) {
    // The margin pixels are rescaled too, with the interior's mean and gain; clamping catches what
    // falls outside 0..255.
    const int32_t v = (((image.pixels[i] - mean) * gain) >> 7) + kTargetMean;
    image.pixels[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
  return 1;
}

void SmoothImage(const ImageView& image) {
  FilterInsideMargin3x3(image, [](int x, int, const uint8_t* n, const uint8_t* c, const uint8_t* s, uint8_t* out) {
    // The weights are 4 at the centre, 2 on each side and 1 on each corner, 16 in all.
    const int v = 4 * c[x] + 2 * (n[x] + s[x] + c[x - 1] + c[x + 1]) + n[x - 1] + n[x + 1] + s[x - 1] + s[x + 1];
    out[x] = static_cast<uint8_t>(v / 16);
  });
}

}  // namespace zv
