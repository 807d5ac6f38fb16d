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
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = RoiRow(*source, y);
    uint8_t* to = RoiRow(*target, y);
    for (int32_t x = 0; x < width; ++x, from += 3, to += 3) to[0] = to[1] = to[2] = GreyOf(from[0], from[1], from[2]);
  }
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
