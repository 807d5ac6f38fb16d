/*
 * Places a written image inside the show's picture and renders the picture: first the background
 * over the whole bitmap, then the image stretched into its fitted rectangle, then a repaint
 * request.
 */
#include "display/show/ShowRecord.h"

#include "display/PictureDrawing.h"
#include "display/show/ShowWidget.h"

namespace tq::display {

bool FitShowRect(const QRect& area, int32_t w, int32_t h, QRect* fitted) {
  // r and b are exclusive edges. The 64-bit values keep products such as ch * w from overflowing.
  const int64_t l = area.left(), t = area.top(), r = area.right() + 1, b = area.bottom() + 1;
  const int64_t cw = r - l, ch = b - t;
  if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) return false;
  int64_t left, top, right, bottom;
  if (w <= cw && h <= ch) {
    left = (r - w + l) / 2, right = (r + l + w) / 2, top = (t + b - h) / 2, bottom = (t + b + h) / 2;
  } else if (ch * w < cw * h) {
    const int64_t iw = ch * w / h;
    left = (r - iw + l) / 2, right = (r + l + iw) / 2, top = t, bottom = b;
  } else {
    const int64_t ih = cw * h / w;
    top = (t + b - ih) / 2, bottom = (t + b + ih) / 2, left = l, right = r;
  }
  if (left >= right || top >= bottom) return false;
  *fitted = QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                  QPoint(static_cast<int>(right - 1), static_cast<int>(bottom - 1)));
  return true;
}

void RenderShow(TqShowRec& show) {
  if (!show.widget || show.backBitmap.isNull()) return;
  const QRect area = show.backBitmap.rect();
  PaintBackground(show.backBitmap, area, area, show.backImage.get(), show.backColor);
  QRect fitted;
  if (show.image && FitShowRect(area, show.image->width, show.image->height, &fitted))
    StretchImage(show.backBitmap, QRectF(fitted), *show.image, QRectF(0, 0, show.image->width, show.image->height),
                 fitted);
  show.widget->update();
}

}  // namespace tq::display
