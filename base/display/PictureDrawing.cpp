#include "display/PictureDrawing.h"

#include <algorithm>

#include "platform/Bitmap.h"

namespace tq::display {
namespace {

template <typename Image>
void DrawBottomUp(QPainter& painter, const QRectF& target, const Image& image, int32_t bitCount,
                  const QRectF& source, bool smooth) {
  if (target.isEmpty() || source.isEmpty()) return;
  // The view's row 0 is the picture's bottom row: draw the mirrored source
  // part through a transform that flips the target back.
  const QImage view = platform::PaintView(image.bits, image.width, image.height, image.widthStep, bitCount);
  const QRectF flipped(source.left(), image.height - source.bottom(), source.width(), source.height());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  painter.translate(0, target.top() + target.bottom());
  painter.scale(1, -1);
  painter.drawImage(target, view, flipped);
  painter.restore();
}

}  // namespace

QColor ColourOf(uint32_t c, int alpha) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, alpha); }

void DrawImagePart(QPainter& painter, const QRectF& target, const TqImageRec& image, const QRectF& source,
                   bool smooth) {
  DrawBottomUp(painter, target, image, BitCountOfType(image.type), source, smooth);
}

void DrawImagePart(QPainter& painter, const QRectF& target, const TqAlphaImageRec& image, const QRectF& source,
                   bool smooth) {
  DrawBottomUp(painter, target, image, 32, source, smooth);
}

void BlitColourImage(const TqImageRec& image, QImage& target, int32_t x, int32_t y) {
  const int32_t w = RoiWidth(image.roi), h = RoiHeight(image.roi);
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + w, target.width()), y1 = std::min(y + h, target.height());
  for (int32_t ty = y0; ty < y1; ++ty) {
    const uint8_t* from = PictureRow(image, image.roi.top + ty - y) + (image.roi.left + x0 - x) * 3;
    auto* to = reinterpret_cast<uint32_t*>(target.scanLine(ty)) + x0;
    for (int32_t tx = x0; tx < x1; ++tx, from += 3)
      *to++ = 0xff000000u | (uint32_t{from[2]} << 16) | (uint32_t{from[1]} << 8) | from[0];
  }
}

void PaintBackground(QPainter& painter, const QRect& area, const TqImageRec* picture, uint32_t colour) {
  if (picture)
    DrawImagePart(painter, QRectF(area), *picture, QRectF(0, 0, picture->width, picture->height));
  else
    painter.fillRect(area, ColourOf(colour));
}

}  // namespace tq::display
