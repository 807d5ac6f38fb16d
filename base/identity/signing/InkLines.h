#pragma once
// Black ink on the pixels of a bottom-up image: anti-aliased lines with
// round caps and joins, as signatures are drawn by the sign pad and the sign
// screen. A line whose ends coincide draws a round dot of its width.
#include <QPointF>
#include <cstdint>
#include <span>

namespace tq {

struct InkLine {
  QPointF from;  // pixels from the top-left corner of the picture
  QPointF to;
  double width;  // pen width in pixels
};

// `bitCount` is 24 (B, G, R) or 32 (B, G, R, A with straight alpha: ink
// over an opaque background leaves it opaque). Pixel (x, y) is covered by
// what lies around its centre (x + 0.5, y + 0.5); parts outside the picture
// are cut off.
void DrawInkLines(uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t bitCount,
                  std::span<const InkLine> lines);

}  // namespace tq
