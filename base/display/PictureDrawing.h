#pragma once
// Drawing the SDK's images (bottom-up rows) and plain layers onto a window's
// RGB32 picture. Large layers are drawn here pixel by pixel rather than with
// QPainter: the painter spreads large blends over a thread pool of its own,
// which costs more than it saves for one window's worth of pixels and whose
// hand-overs the thread checker cannot see.
#include <QImage>
#include <QRect>
#include <QRegion>

#include "core/image/ImageRecord.h"

namespace tq::display {

// 0x00BBGGRR as a colour.
QColor ColourOf(uint32_t colorref, int alpha = 255);

// Fills the rectangle (cut to the picture) with an opaque colour.
void FillRect(QImage& target, const QRect& rect, QRgb colour);

// Darkens every pixel of the region as a black layer blended over it with
// constant opacity would: what lies under keeps (255 - opacity) / 255.
void DarkenRegion(QImage& target, const QRegion& region, int opacity);

// Stretches the part `source` (picture coordinates, y downwards) of the image
// over `target`, taking the nearest pixel, drawing only inside `clip` (and
// the picture). Alpha images are blended with their own straight alpha.
void StretchImage(QImage& target, const QRectF& targetRect, const TqImageRec& image, const QRectF& source,
                  const QRect& clip);
void StretchImage(QImage& target, const QRectF& targetRect, const TqAlphaImageRec& image, const QRectF& source,
                  const QRect& clip);

// Copies the whole ROI of a 24-bit colour image unscaled into the picture
// with its top-left corner at (x, y), cut at the picture's edges.
void BlitColourImage(const TqImageRec& image, QImage& target, int32_t x, int32_t y);

// Window background: the picture stretched over `area`, or the colour; only
// the pixels inside `visible` are drawn.
void PaintBackground(QImage& target, const QRect& area, const QRegion& visible, const TqImageRec* picture,
                     uint32_t colour);

}  // namespace tq::display
