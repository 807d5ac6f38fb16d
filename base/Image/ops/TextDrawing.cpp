// Text drawn with the platform font record through QPainter, straight onto
// the image's pixels (bottom-up rows, so through a vertical flip).
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "Image/ops/TextDrawing.h"
#include "core/sdk/FontRecord.h"
#include "core/sdk/SdkTextPlacement.h"
#include "platform/Bitmap.h"
#include "platform/PaintView.h"

namespace tq {
namespace {

QColor PenColour(const TqImageRec& image, uint32_t colour) {
  const uint8_t r = colour & 0xff, g = (colour >> 8) & 0xff, b = (colour >> 16) & 0xff;
  if (image.type == TQ_IMAGE_GRAY) {
    const uint8_t grey = GreyOf(b, g, r);
    return QColor(grey, grey, grey);
  }
  return QColor(r, g, b);
}

// Draws with the text's top-left (before turning) at picture point (x, y).
void PaintText(TqImageRec& image, const QRect* clip, int32_t x, int32_t y, const QString& text,
               const TqFontRec& font, uint32_t colour) {
  const std::lock_guard<std::mutex> textWork(TextEngineLock());
  QImage canvas =
      platform::PaintView(image.bits, image.width, image.height, image.widthStep, BitCountOfType(image.type));
  QPainter painter(&canvas);
  painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height));
  if (clip) painter.setClipRect(*clip);
  const QFont qfont = tq::ToQFont(font.info);
  painter.setFont(qfont);
  painter.setPen(PenColour(image, colour));
  painter.translate(x, y);
  painter.rotate(-font.info.escapement / 10.0);  // escapement turns counter-clockwise
  painter.drawText(QPointF(0, QFontMetrics(qfont, &canvas).ascent()), text);
}

}  // namespace

TqResult DrawImageText(TqImageRec* image, int32_t x, int32_t y, const wchar_t* text, const TqFontRec* font,
                       uint32_t colour, int32_t opacity) {
  if (!image || !text || !*text || !font) return TQ_E_BAD_ARGUMENT;
  const int32_t alpha = opacity & 0xff;
  if (alpha == 0) return TQ_OK;
  const ImageROI roi = image->roi;
  // The box's corner in picture coordinates; one beyond the 32-bit range
  // lies wholly outside every ROI.
  const int64_t boxLeft = int64_t{roi.left} + x, boxTop = int64_t{roi.top} + y;
  if (boxLeft > INT32_MAX || boxTop > INT32_MAX) return TQ_OK;
  TextPlacement placed;
  if (TqResult r = LocateText(static_cast<int32_t>(boxLeft), static_cast<int32_t>(boxTop), text, font->info, &placed))
    return r;
  const int32_t originX = placed.x, originY = placed.y, boxWidth = placed.width, boxHeight = placed.height;
  const QString string = QString::fromWCharArray(text, static_cast<qsizetype>(std::wcslen(text)));
  if (alpha == 255) {
    const QRect clip(roi.left, roi.top, RoiWidth(roi), RoiHeight(roi));
    PaintText(*image, &clip, originX, originY, string, *font, colour);
    return TQ_OK;
  }
  // Partly transparent text: draw it solid into a copy of the part of the ROI
  // it covers, then blend that copy back.
  const auto x0 = static_cast<int32_t>(std::max<int64_t>(boxLeft, roi.left));
  const auto y0 = static_cast<int32_t>(std::max<int64_t>(boxTop, roi.top));
  const auto x1 = static_cast<int32_t>(std::min<int64_t>(boxLeft + boxWidth, roi.right));
  const auto y1 = static_cast<int32_t>(std::min<int64_t>(boxTop + boxHeight, roi.bottom));
  if (x0 >= x1 || y0 >= y1) return TQ_OK;
  TqImageRec* record = nullptr;
  if (TqResult r = CreateImageRecord(x1 - x0, y1 - y0, image->type, kDefaultDpi, kDefaultDpi, &record)) return r;
  TemporaryImage covered(record);
  TqImageRec part = *image;
  part.roi = ImageROI{x0, y0, x1, y1};
  if (TqResult r = CopyImageROI(&part, covered.get())) return r;
  PaintText(*covered, nullptr, originX - x0, originY - y0, string, *font, colour);
  const int32_t bytes = (x1 - x0) * BytesPerPixel(*image);
  for (int32_t row = 0; row < y1 - y0; ++row) {
    const uint8_t* drawn = RoiRow(*covered, row);
    uint8_t* target = RoiRow(part, row);
    for (int32_t i = 0; i < bytes; ++i) target[i] = BlendByte(target[i], drawn[i], alpha);
  }
  return TQ_OK;
}

}  // namespace tq
