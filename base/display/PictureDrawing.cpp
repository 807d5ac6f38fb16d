/*
 * Draws SDK images and fills into a QImage whose scan lines every function treats as 32-bit
 * pixels, always written with alpha 0xff. Rows of B, G, R bytes become opaque pixels, through a
 * four-pixel SSSE3 shuffle on x86-64 when the processor has it. Stretching samples the nearest
 * source pixel for each target pixel inside a clip. Alpha images are blended over what the target
 * holds. Fills and darkening write pixels directly.
 */
#include "display/PictureDrawing.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace tq::display {
namespace {

// Packs 0xAARRGGBB with alpha 255: Opaque(0x12, 0x34, 0x56) is 0xff123456.
inline uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
  return 0xff000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// One row of B, G, R pixels to opaque 32-bit pixels.
void OpaqueRowPlain(const uint8_t* from, uint32_t* to, int32_t count) {
  for (int32_t i = 0; i < count; ++i, from += 3) *to++ = Opaque(from[2], from[1], from[0]);
}

#if defined(__x86_64__)
// Four pixels per shuffle: the 32-bit pixel's bytes in memory are B, G, R,
// alpha, the source's bytes with an opaque alpha after each triple. A load
// takes 16 bytes for the 12 it uses, so the last pixels go the plain way.
__attribute__((target("ssse3"))) void OpaqueRowSsse3(const uint8_t* from, uint32_t* to, int32_t count) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int32_t i = 0;
  // A load at pixel i reads bytes up to 3i+15, inside the row only while i+6 <= count: with 8
  // pixels, i=0 reads bytes 0 to 15 of 24, and pixels 4 to 7 go the plain way.
  for (; i + 6 <= count; i += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_shuffle_epi8(in, spread), alpha));
  }
  OpaqueRowPlain(from + 3 * i, to + i, count - i);
}
#endif

void OpaqueRow(const uint8_t* from, uint32_t* to, int32_t count) {
#if defined(__x86_64__)
  // Asked once per process; the static keeps the answer for every later row.
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return OpaqueRowSsse3(from, to, count);
#endif
  OpaqueRowPlain(from, to, count);
}

inline uint8_t Mix(uint32_t under, uint32_t over, uint32_t alpha) {
  // Rounds to nearest: with over 255, under 0 and alpha 128, the result is (32640 + 127) / 255 =
  // 128.
  return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// Runs pixel(targetPixel, sourceX, sourceY) for every target pixel of the
// stretched rectangle inside the clip, with the nearest source pixel.
template <typename Pixel>
void ForEachStretched(QImage& target, const QRectF& to, const QRectF& from, const QRect& clip, int sourceWidth,
                      int sourceHeight, Pixel pixel) {
  if (to.width() <= 0 || to.height() <= 0 || from.width() <= 0 || from.height() <= 0) return;
  // Covers target pixels floor(left) to ceil(right)-1: with to.left 2.5 and to.right 5.2, these
  // are columns 2 to 5.
  const QRect area = clip.intersected(target.rect())
                         .intersected(QRect(QPoint(static_cast<int>(std::floor(to.left())),
                                                   static_cast<int>(std::floor(to.top()))),
                                            QPoint(static_cast<int>(std::ceil(to.right())) - 1,
                                                   static_cast<int>(std::ceil(to.bottom())) - 1)));
  if (area.isEmpty()) return;
  const double scaleX = from.width() / to.width(), scaleY = from.height() / to.height();
  // Source columns are worked out once and shared by every row.
  std::vector<int> columns(static_cast<size_t>(area.width()));
  for (int x = area.left(); x <= area.right(); ++x)
    columns[x - area.left()] =
        std::clamp(static_cast<int>(std::floor(from.left() + (x + 0.5 - to.left()) * scaleX)), 0, sourceWidth - 1);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const int sy =
        std::clamp(static_cast<int>(std::floor(from.top() + (y + 0.5 - to.top()) * scaleY)), 0, sourceHeight - 1);
    auto* row = reinterpret_cast<uint32_t*>(target.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) pixel(row[x], columns[x - area.left()], sy);
  }
}

}  // namespace

// Reads `c` as 0x00BBGGRR, so 0x0000ff is red.
QColor ColourOf(uint32_t c, int alpha) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, alpha); }

void FillRect(QImage& target, const QRect& rect, QRgb colour) {
  const QRect area = rect.intersected(target.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(target.scanLine(y)) + area.left(), area.width(), colour | 0xff000000u);
}

void DarkenRegion(QImage& target, const QRegion& region, int opacity) {
  // Opacity 255 turns the region black, and 0 leaves it as it is; opacity 128 keeps 127/255, so a
  // channel of 200 becomes 100.
  const uint32_t keep = static_cast<uint32_t>(255 - std::clamp(opacity, 0, 255));
  const auto dark = [keep](uint32_t c) { return (c * keep + 127) / 255; };
  for (const QRect& rect : region.intersected(target.rect())) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      auto* p = reinterpret_cast<uint32_t*>(target.scanLine(y)) + rect.left();
      for (int x = 0; x < rect.width(); ++x, ++p)
        *p = 0xff000000u | (dark((*p >> 16) & 0xff) << 16) | (dark((*p >> 8) & 0xff) << 8) | dark(*p & 0xff);
    }
  }
}

void StretchImage(QImage& target, const QRectF& to, const TqImageRec& image, const QRectF& from, const QRect& clip) {
  const bool grey = image.type == TQ_IMAGE_GRAY;
  ForEachStretched(target, to, from, clip, image.width, image.height, [&](uint32_t& out, int sx, int sy) {
    // Grey rows hold one byte per pixel; colour rows hold three, in B, G, R order.
    const uint8_t* p = PictureRow(image, sy) + sx * (grey ? 1 : 3);
    out = grey ? Opaque(p[0], p[0], p[0]) : Opaque(p[2], p[1], p[0]);
  });
}

void StretchImage(QImage& target, const QRectF& to, const TqAlphaImageRec& image, const QRectF& from,
                  const QRect& clip) {
  ForEachStretched(target, to, from, clip, image.width, image.height, [&](uint32_t& out, int sx, int sy) {
    const uint8_t* p = PictureRow(image, sy) + sx * 4;
    const uint32_t alpha = p[3];
    // Fully transparent source pixels leave the target pixel untouched.
    if (alpha == 0) return;
    out = Opaque(Mix((out >> 16) & 0xff, p[2], alpha), Mix((out >> 8) & 0xff, p[1], alpha), Mix(out & 0xff, p[0], alpha));
  });
}

void BlitColourImage(const TqImageRec& image, QImage& target, int32_t x, int32_t y) {
  const int32_t w = RoiWidth(image.roi), h = RoiHeight(image.roi);
  // The image's ROI is placed at (x, y) and clipped to the target: for x = -5, drawing starts at
  // column 0 with the sixth ROI column.
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + w, target.width()), y1 = std::min(y + h, target.height());
  for (int32_t ty = y0; ty < y1; ++ty) {
    const uint8_t* from = PictureRow(image, image.roi.top + ty - y) + (image.roi.left + x0 - x) * 3;
    OpaqueRow(from, reinterpret_cast<uint32_t*>(target.scanLine(ty)) + x0, x1 - x0);
  }
}

void PaintBackground(QImage& target, const QRect& area, const QRegion& visible, const TqImageRec* picture,
                     uint32_t colour) {
  for (const QRect& part : visible.intersected(area)) {
    // A picture is stretched over the whole area, and each visible part serves as the clip, so
    // only visible pixels are written.
    if (picture)
      StretchImage(target, QRectF(area), *picture, QRectF(0, 0, picture->width, picture->height), part);
    else
      FillRect(target, part, ColourOf(colour).rgb());
  }
}

}  // namespace tq::display
