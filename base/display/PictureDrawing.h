#pragma once
// Drawing the SDK's images (bottom-up rows) onto a window's picture with
// QPainter: shared by the viewer and the show window.
#include <QPainter>
#include <QRectF>

#include "core/image/ImageRecord.h"

namespace tq::display {

// 0x00BBGGRR as a colour.
QColor ColourOf(uint32_t colorref, int alpha = 255);

// Stretches the part `source` (picture coordinates, y downwards) of the
// image onto `target`. Alpha images blend with their own (straight) alpha;
// `smooth` filters bilinearly, else the nearest pixel is taken.
void DrawImagePart(QPainter& painter, const QRectF& target, const TqImageRec& image, const QRectF& source,
                   bool smooth = false);
void DrawImagePart(QPainter& painter, const QRectF& target, const TqAlphaImageRec& image, const QRectF& source,
                   bool smooth = false);

// Copies the whole ROI of a 24-bit colour image unscaled into an RGB32
// picture with its top-left corner at (x, y), cut at the picture's edges.
void BlitColourImage(const TqImageRec& image, QImage& target, int32_t x, int32_t y);

// Window background: the picture stretched over the rectangle, or the colour.
void PaintBackground(QPainter& painter, const QRect& area, const TqImageRec* picture, uint32_t colour);

}  // namespace tq::display
