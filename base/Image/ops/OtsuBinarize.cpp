// Otsu's black and white: one threshold for the whole ROI, taken from the
// histogram of its levels; colourful pixels count as white. Document
// detection runs it on every live frame, so the rows go sixteen pixels at a
// time and the result can be written straight into a grey working image.
#include <algorithm>
#include <exception>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "Image/ops/RowStripes.h"

namespace tq {
namespace {

// Colourful pixels (channels more than 64 apart) count as white for Otsu's
// threshold, so stamps and coloured print do not drag it.
constexpr int kColourfulSpread = 64;

inline bool Colourful(const uint8_t* p) {
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi - lo > kColourfulSpread;
}

inline uint8_t OtsuLevel(const uint8_t* p) { return static_cast<uint8_t>((p[0] + 2 * p[1] + p[2]) >> 2); }

// The level of each colour pixel of a row: (B + 2 G + R) / 4, or 255 for a
// colourful pixel. The threshold never reaches 255 (the split above the top
// level has no variance), so such a pixel always ends white.
void LevelRowPlain(const uint8_t* from, uint8_t* to, int32_t width) {
  for (int32_t x = 0; x < width; ++x, from += 3) to[x] = Colourful(from) ? 255 : OtsuLevel(from);
}

#if defined(__x86_64__)
// Sixteen pixels (48 bytes) are split into their B, G and R bytes with byte
// shuffles; the level is summed in 16 bits. Reads only the row's own bytes.
__attribute__((target("ssse3"))) void LevelRowSsse3(const uint8_t* from, uint8_t* to, int32_t width) {
  const __m128i bFromA = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i bFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i bFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i gFromA = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i gFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i gFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  const __m128i rFromA = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i rFromB = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i rFromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  const __m128i zero = _mm_setzero_si128();
  const __m128i spread = _mm_set1_epi8(static_cast<char>(kColourfulSpread));
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8_t* in = from + 3 * x;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i blue = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, bFromA), _mm_shuffle_epi8(b, bFromB)),
                                      _mm_shuffle_epi8(c, bFromC));
    const __m128i green = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, gFromA), _mm_shuffle_epi8(b, gFromB)),
                                       _mm_shuffle_epi8(c, gFromC));
    const __m128i red = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, rFromA), _mm_shuffle_epi8(b, rFromB)),
                                     _mm_shuffle_epi8(c, rFromC));
    const __m128i gLow = _mm_unpacklo_epi8(green, zero), gHigh = _mm_unpackhi_epi8(green, zero);
    const __m128i sumLow = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(blue, zero), _mm_unpacklo_epi8(red, zero)),
                                         _mm_add_epi16(gLow, gLow));
    const __m128i sumHigh = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(blue, zero), _mm_unpackhi_epi8(red, zero)),
                                          _mm_add_epi16(gHigh, gHigh));
    const __m128i levels = _mm_packus_epi16(_mm_srli_epi16(sumLow, 2), _mm_srli_epi16(sumHigh, 2));
    const __m128i hi = _mm_max_epu8(_mm_max_epu8(blue, green), red);
    const __m128i lo = _mm_min_epu8(_mm_min_epu8(blue, green), red);
    // 0xFF where the spread is at most 64, that is where the pixel is not colourful.
    const __m128i plain = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(hi, lo), spread), zero);
    const __m128i colourful = _mm_andnot_si128(plain, _mm_set1_epi8(-1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(levels, colourful));
  }
  LevelRowPlain(from + 3 * x, to + x, width - x);
}
#endif

// The shuffle build is chosen at the first call where the processor has it.
void LevelRow(const uint8_t* from, uint8_t* to, int32_t width) {
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return LevelRowSsse3(from, to, width);
#endif
  LevelRowPlain(from, to, width);
}

// Four tables of counts taken in turn, so that a run of one value does not
// wait on its own increments.
struct LevelCounts {
  uint32_t tables[4][256] = {};

  void AddRow(const uint8_t* row, int32_t width) {
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      ++tables[0][row[x]];
      ++tables[1][row[x + 1]];
      ++tables[2][row[x + 2]];
      ++tables[3][row[x + 3]];
    }
    for (; x < width; ++x) ++tables[0][row[x]];
  }

  void Add(const LevelCounts& other) {
    for (int t = 0; t < 4; ++t)
      for (int k = 0; k < 256; ++k) tables[t][k] += other.tables[t][k];
  }

  void Histogram(int64_t (&histogram)[256]) const {
    for (int k = 0; k < 256; ++k) histogram[k] = int64_t{tables[0][k]} + tables[1][k] + tables[2][k] + tables[3][k];
  }
};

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

int ThresholdOf(const LevelCounts& counts) {
  int64_t histogram[256];
  counts.Histogram(histogram);
  return OtsuThreshold(histogram);
}

// 255 where the level lies above the threshold, else 0; may work in place.
void ThresholdRow(const uint8_t* from, uint8_t* to, int32_t width, int threshold) {
  int32_t x = 0;
#if defined(__x86_64__)
  // Unsigned bytes compared as signed ones after flipping their top bit.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold ^ 0x80));
  for (; x + 16 <= width; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_cmpgt_epi8(_mm_xor_si128(v, flip), limit));
  }
#endif
  for (; x < width; ++x) to[x] = from[x] > threshold ? 255 : 0;
}

}  // namespace

TqResult OtsuBinarizeImage(TqImageRec* image) {
  if (!image) return TQ_E_BAD_ARGUMENT;
  const int32_t width = RoiWidth(image->roi), height = RoiHeight(image->roi);
  LevelCounts counts;
  if (image->type != TQ_IMAGE_COLOR) {
    for (int32_t y = 0; y < height; ++y) counts.AddRow(RoiRow(*image, y), width);
    const int threshold = ThresholdOf(counts);
    for (int32_t y = 0; y < height; ++y) ThresholdRow(RoiRow(*image, y), RoiRow(*image, y), width, threshold);
    return TQ_OK;
  }
  std::vector<uint8_t> levels(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    LevelRow(RoiRow(*image, y), levels.data(), width);
    counts.AddRow(levels.data(), width);
  }
  const int threshold = ThresholdOf(counts);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = RoiRow(*image, y);
    LevelRow(p, levels.data(), width);
    ThresholdRow(levels.data(), levels.data(), width, threshold);
    for (int32_t x = 0; x < width; ++x, p += 3) p[0] = p[1] = p[2] = levels[x];
  }
  return TQ_OK;
}

TqResult OtsuBinarizeInto(const TqImageRec* source, cv::Mat& target) {
  if (!source) return TQ_E_BAD_ARGUMENT;
  const cv::Mat from = RegionView(*source);
  const int32_t width = from.cols, height = from.rows;
  const bool colour = source->type == TQ_IMAGE_COLOR;
  const int stripes = StripeCountFor(int64_t{height} * width * BytesPerPixel(*source));
  std::vector<LevelCounts> counts;
  try {
    // Heap memory that the next frame's call can take again without fresh
    // pages to fault in.
    target.create(height, width, CV_8UC1);
    counts.resize(static_cast<size_t>(stripes));
  } catch (const std::exception&) {
    return TQ_E_NO_MEMORY;
  }
  // Colour: the levels go into the target first and are thresholded there;
  // grey: the source's own bytes are the levels. Each stripe counts into its
  // own tables.
  ForEachRowStripe(height, stripes, [&](int stripe, int32_t firstRow, int32_t endRow) {
    for (int32_t row = firstRow; row < endRow; ++row) {
      uint8_t* to = target.ptr<uint8_t>(row);
      if (colour) LevelRow(from.ptr<uint8_t>(row), to, width);
      counts[stripe].AddRow(colour ? to : from.ptr<uint8_t>(row), width);
    }
  });
  for (int s = 1; s < stripes; ++s) counts[0].Add(counts[s]);
  const int threshold = ThresholdOf(counts[0]);
  ForEachRowStripe(height, stripes, [&](int, int32_t firstRow, int32_t endRow) {
    for (int32_t row = firstRow; row < endRow; ++row)
      ThresholdRow(colour ? target.ptr<uint8_t>(row) : from.ptr<uint8_t>(row), target.ptr<uint8_t>(row), width,
                   threshold);
  });
  return TQ_OK;
}

}  // namespace tq
