// Grey conversion in place and Otsu's black and white.
#include <algorithm>
#include <cstring>

#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"

namespace tq {
namespace {

// Colourful pixels (channels more than 64 apart) count as white for Otsu's
// threshold, so stamps and coloured print do not drag it.
constexpr int kColourfulSpread = 64;

inline bool Colourful(const uint8_t* p) {
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi - lo > kColourfulSpread;
}

inline int OtsuLevel(const uint8_t* p) { return (p[0] + 2 * p[1] + p[2]) >> 2; }

int OtsuThreshold(const int64_t (&histogram)[256]) {
  int64_t total = 0, weighted = 0;
  for (int k = 0; k < 256; ++k) total += histogram[k], weighted += k * histogram[k];
  const long double mean = total ? static_cast<long double>(weighted) / total : 0;
  long double best = 0;
  int threshold = 0;
  int64_t lowCount = 0, lowWeighted = 0;
  for (int j = 0; j < 256; ++j) {
    lowCount += histogram[j];
    lowWeighted += j * histogram[j];
    const int64_t highCount = total - lowCount, highWeighted = weighted - lowWeighted;
    const long double lowMean = lowCount ? static_cast<long double>(lowWeighted) / lowCount : 0;
    const long double highMean = highCount ? static_cast<long double>(highWeighted) / highCount : 0;
    if (total == 0) break;
    const long double variance =
        static_cast<long double>(lowCount) / total * (lowMean - mean) * (lowMean - mean) +
        static_cast<long double>(highCount) / total * (highMean - mean) * (highMean - mean);
    if (variance - best > 1e-6L) best = variance, threshold = j;
  }
  return threshold;
}

// Greys of up to kGreyChunk colour pixels, computed into a buffer first so
// that the row may be written in place. Built for AVX2 too (picked at run
// time where the processor has it), which turns the stride-3 loops into
// vector code: a live 8-megapixel frame goes grey several times faster.
constexpr int32_t kGreyChunk = 4096;
// Not under ThreadSanitizer: the clone's resolver runs while the library is
// being loaded, before the sanitizer's runtime is ready, and crashes there.
#if defined(__SANITIZE_THREAD__)
#define TQ_GREY_ROW_ATTRIBUTES
#elif defined(__GNUC__) && !defined(__clang__)
#define TQ_GREY_ROW_ATTRIBUTES __attribute__((optimize("O3"), target_clones("avx2", "default")))
#elif defined(__clang__)
#define TQ_GREY_ROW_ATTRIBUTES __attribute__((target_clones("avx2", "default")))
#else
#define TQ_GREY_ROW_ATTRIBUTES
#endif
TQ_GREY_ROW_ATTRIBUTES void GreyColourRow(const uint8_t* from, uint8_t* to, int32_t width) {
  uint8_t grey[kGreyChunk];
  for (int32_t start = 0; start < width; start += kGreyChunk) {
    const int32_t count = std::min(width - start, kGreyChunk);
    const uint8_t* in = from + 3 * start;
    uint8_t* out = to + 3 * start;
    for (int32_t x = 0; x < count; ++x)
      grey[x] = GreyOf(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
    for (int32_t x = 0; x < count; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey[x];
  }
}

}  // namespace

TqResult ConvertImageToGray(TqImageRec* source, TqImageRec* destination) {
  bool inPlace = false;
  if (TqResult r = CheckInPlacePair(source, destination, &inPlace)) return r;
  const int32_t width = RoiWidth(source->roi), height = RoiHeight(source->roi);
  if (source->type == TQ_IMAGE_GRAY) {
    if (!inPlace)
      for (int32_t y = 0; y < height; ++y) std::memcpy(RoiRow(*destination, y), RoiRow(*source, y), width);
    return TQ_OK;
  }
  TqImageRec* target = inPlace ? source : destination;
  for (int32_t y = 0; y < height; ++y) GreyColourRow(RoiRow(*source, y), RoiRow(*target, y), width);
  return TQ_OK;
}

TqResult OtsuBinarizeImage(TqImageRec* image) {
  if (!image) return TQ_E_BAD_ARGUMENT;
  const int32_t width = RoiWidth(image->roi), height = RoiHeight(image->roi);
  const bool colour = image->type == TQ_IMAGE_COLOR;
  int64_t histogram[256] = {};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = RoiRow(*image, y);
    if (colour) {
      for (int32_t x = 0; x < width; ++x, p += 3) ++histogram[Colourful(p) ? 255 : OtsuLevel(p)];
    } else {
      for (int32_t x = 0; x < width; ++x) ++histogram[p[x]];
    }
  }
  const int threshold = OtsuThreshold(histogram);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = RoiRow(*image, y);
    if (colour) {
      for (int32_t x = 0; x < width; ++x, p += 3) {
        const uint8_t value = OtsuLevel(p) > threshold || Colourful(p) ? 255 : 0;
        p[0] = p[1] = p[2] = value;
      }
    } else {
      for (int32_t x = 0; x < width; ++x) p[x] = p[x] > threshold ? 255 : 0;
    }
  }
  return TQ_OK;
}

}  // namespace tq
