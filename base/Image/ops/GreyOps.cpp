// Grey conversion, in place or into another image.

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "Image/ops/RowBands.h"

namespace tq {
namespace {

// Greys of a colour row; the row may be written in place.
void GreyColourRowPlain(const uint8_t* from, uint8_t* to, int32_t width) {
  for (int32_t x = 0; x < width; ++x, from += 3, to += 3) to[0] = to[1] = to[2] = GreyOf(from[0], from[1], from[2]);
}

// One grey byte per colour pixel.
void GreyBytesOfColourPlain(const uint8_t* from, uint8_t* to, int32_t width) {
  for (int32_t x = 0; x < width; ++x, from += 3) to[x] = GreyOf(from[0], from[1], from[2]);
}

#if defined(__x86_64__)
// Sixteen pixels at a time with byte shuffles: (76 R + 150 G + 30 B) >> 8
// equals (38 R + 75 G + 15 B) >> 7, whose weights fit the signed bytes of
// the multiply-add, and whose sums stay below 32768. Reads 52 bytes from
// `in` (four pixels beyond the sixteen).
__attribute__((target("ssse3"))) inline __m128i SixteenGreys(const uint8_t* in) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i weights = _mm_setr_epi8(15, 75, 38, 0, 15, 75, 38, 0, 15, 75, 38, 0, 15, 75, 38, 0);
#define TQ_FOUR_PIXELS(k) \
  _mm_maddubs_epi16(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12 * (k))), spread), weights)
  const __m128i m0 = TQ_FOUR_PIXELS(0), m1 = TQ_FOUR_PIXELS(1), m2 = TQ_FOUR_PIXELS(2), m3 = TQ_FOUR_PIXELS(3);
#undef TQ_FOUR_PIXELS
  return _mm_packus_epi16(_mm_srli_epi16(_mm_hadd_epi16(m0, m1), 7), _mm_srli_epi16(_mm_hadd_epi16(m2, m3), 7));
}

// All pixels read before they are written (at most 52 bytes ahead of the
// pixel written), so the row may be converted in place.
__attribute__((target("ssse3"))) void GreyColourRowSsse3(const uint8_t* from, uint8_t* to, int32_t width) {
  const __m128i out0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i out1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i out2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int32_t x = 0;
  for (; x + 18 <= width; x += 16) {
    const __m128i grey = SixteenGreys(from + 3 * x);
    uint8_t* out = to + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(grey, out0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(grey, out1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(grey, out2));
  }
  GreyColourRowPlain(from + 3 * x, to + 3 * x, width - x);
}

__attribute__((target("ssse3"))) void GreyBytesOfColourSsse3(const uint8_t* from, uint8_t* to, int32_t width) {
  int32_t x = 0;
  for (; x + 18 <= width; x += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), SixteenGreys(from + 3 * x));
  GreyBytesOfColourPlain(from + 3 * x, to + x, width - x);
}
#endif

bool HasSsse3() {
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
#else
  return false;
#endif
}

// The shuffle build is chosen at the first call where the processor has it
// (by hand, not by an ifunc: a resolver runs before sanitizer runtimes are
// ready); a live 8-megapixel frame then goes grey several times faster.
void GreyColourRow(const uint8_t* from, uint8_t* to, int32_t width) {
#if defined(__x86_64__)
  if (HasSsse3()) return GreyColourRowSsse3(from, to, width);
#endif
  GreyColourRowPlain(from, to, width);
}

}  // namespace

void GreyBytesOfColour(const uint8_t* from, uint8_t* to, int32_t width) {
#if defined(__x86_64__)
  if (HasSsse3()) return GreyBytesOfColourSsse3(from, to, width);
#endif
  GreyBytesOfColourPlain(from, to, width);
}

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
  ForRowsInBands(width, height, [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) GreyColourRow(RoiRow(*source, y), RoiRow(*target, y), width);
  });
  return TQ_OK;
}

}  // namespace tq
