#include "display/thumbnail/ThumbnailPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <opencv2/core.hpp>

#include "display/thumbnail/ThumbnailWindow.h"

namespace tq::thumbnail {
namespace {

constexpr int kHotShade = 30;
constexpr int kSelectedShade = 90;
const QColor kCurrentFrame(0x25, 0x41, 0xFA);
const QColor kBackImageTint(0x00, 0xAC, 0xC0, 0x80);
const QColor kBandFill(0, 0, 0xFF, 0x40);

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QColor FromColorRef(uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// The translucent layers (tile shades, the background tint, the rubber
// band) are blended here over the buffer's own pixels rather than through
// QPainter, whose large translucent fills hand work to threads of its own.
// `buffer` is RGB32 or premultiplied ARGB32: B, G, R, A bytes.
cv::Mat PixelsOf(QImage& buffer, const QRect& area) {
  const QRect inside = area.intersected(buffer.rect());
  if (inside.isEmpty()) return {};
  cv::Mat whole(buffer.height(), buffer.width(), CV_8UC4, buffer.bits(), static_cast<size_t>(buffer.bytesPerLine()));
  return whole(cv::Rect(inside.x(), inside.y(), inside.width(), inside.height()));
}

// dst + (colour - dst) x alpha / 255 on B, G and R; alpha bytes stay.
void Blend(QImage& buffer, const QRect& area, const QColor& colour, int alpha) {
  cv::Mat pixels = PixelsOf(buffer, area);
  if (pixels.empty()) return;
  const double keep = (255.0 - alpha) / 255.0, add = alpha / 255.0;
  const cv::Scalar scale(keep, keep, keep, 1.0);
  const cv::Scalar offset(colour.blue() * add, colour.green() * add, colour.red() * add, 0.0);
  cv::multiply(pixels, scale, pixels);
  cv::add(pixels, offset, pixels);
}

// The tile's picture at the fitted size, scaled once per bitmap and size.
const QImage& ShownPicture(ThumbnailItem& item, QSize size) {
  if (item.shownFrom != item.bitmap.cacheKey() || item.shown.size() != size) {
    QImage source = item.bitmap;
    const int channels = source.hasAlphaChannel() ? 4 : 3;
    if (channels == 4) source = source.convertToFormat(QImage::Format_ARGB32);  // straight alpha for scaling
    else source = source.convertToFormat(QImage::Format_BGR888);
    // Scaled as bottom-up rows of a flipped view: the picture comes out upright.
    source.mirror(false, true);
    item.shown = ScaleBottomUp(source.constBits(), source.width(), source.height(),
                               static_cast<int32_t>(source.bytesPerLine()), channels, size.width(), size.height());
    item.shownFrom = item.bitmap.cacheKey();
  }
  return item.shown;
}

void DrawLine(QPainter& painter, const QRect& area, const QString& text) {
  painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// The longest start of `text` (shorter than the whole) that fits `width`,
// with "..." after it when `ellipsis`. Widths grow with the length, so a
// binary search finds it with a few measurements: every visible tile's name
// is measured on each repaint.
QString FittingStart(const QFontMetrics& metrics, const QString& text, int width, bool ellipsis) {
  const QString tail = ellipsis ? QStringLiteral("...") : QString();
  qsizetype fits = 0, tooLong = text.size();  // text.left(fits) fits (or is empty); text.left(tooLong) does not
  while (tooLong - fits > 1) {
    const qsizetype middle = (fits + tooLong) / 2;
    if (metrics.horizontalAdvance(text.left(middle) + tail) <= width) fits = middle;
    else tooLong = middle;
  }
  return text.left(fits) + tail;
}

void DrawBackground(Strip& strip, QPainter& painter, const QRect& client) {
  if (strip.backImage) {
    // Stretched over the whole window, scroll bars included; scaled once per
    // window size rather than on every paint.
    const TqImageRec& image = *strip.backImage;
    const QSize outer = strip.window ? strip.window->size() : client.size();
    if (strip.backPicture.size() != outer) {
      strip.backPicture = ScaleBottomUp(image.bits, image.width, image.height, image.widthStep,
                                        image.type == TQ_IMAGE_GRAY ? 1 : 3, outer.width(), outer.height());
      Blend(strip.backPicture, strip.backPicture.rect(), kBackImageTint, kBackImageTint.alpha());
    }
    painter.drawImage(0, 0, strip.backPicture);
  } else {
    painter.fillRect(client, FromColorRef(strip.backColor));
  }
}

void DrawTile(Strip& strip, QPainter& painter, ThumbnailItem& item, const Rect& tile, bool current) {
  if (item.state == kHot || item.state == kSelected)
    Blend(strip.backBuffer, ToQRect(tile), Qt::black, item.state == kHot ? kHotShade : kSelectedShade);
  if (!item.bitmap.isNull()) {
    const Rect picture = FitRect(item.bitmap.width(), item.bitmap.height(), PictureBox(tile));
    if (picture.Width() > 0 && picture.Height() > 0)
      painter.drawImage(picture.left, picture.top, ShownPicture(item, QSize(picture.Width(), picture.Height())));
  }
  painter.setFont(strip.nameFont);
  painter.setPen(Qt::black);
  DrawTileName(painter, ToQRect(NameArea(tile)), QString::fromStdWString(FileNameOf(item.path)));
  if (current) {
    painter.setPen(QPen(kCurrentFrame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(tile.left + 0.5, tile.top + 0.5, strip.tileWidth - 1, strip.tileHeight - 1));
  }
  const QImage& box = item.check ? strip.icons.ticked : strip.icons.clear;
  if (!box.isNull()) painter.drawImage(tile.right - box.width() - 1, tile.top + 1, box);
}

void DrawMarks(Strip& strip, QPainter& painter, const Layout& layout) {
  if (strip.dropIndex != -1) {
    // A white bar 2 pixels wide along the slot's leading edge.
    const Rect slot = layout.TileRect(strip.dropIndex);
    if (layout.mode == kColumn)
      painter.fillRect(QRect(slot.left - 2, slot.top - 1, slot.right - slot.left + 2, 2), Qt::white);
    else
      painter.fillRect(QRect(slot.left - 1, slot.top - 2, 2, slot.bottom - slot.top + 2), Qt::white);
  }
  if (strip.bandShown) {
    const QRect band = ToQRect(strip.bandRect);
    Blend(strip.backBuffer, band, kBandFill, kBandFill.alpha());
    painter.setPen(QPen(QColor(0, 0, 0xFF), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band.adjusted(0, 0, -1, -1));
  }
}

}  // namespace

Rect CheckBoxRect(const Strip& strip, const Rect& tile) {
  const int32_t w = strip.icons.ticked.isNull() ? 24 : strip.icons.ticked.width();
  const int32_t h = strip.icons.ticked.isNull() ? 24 : strip.icons.ticked.height();
  return {tile.right - w - 1, tile.top + 1, tile.right - 1, tile.top + 1 + h};
}

Rect PictureBox(const Rect& tile) {
  return {tile.left + 5, tile.top + 5, tile.right - 5, tile.bottom - kNameBandHeight};
}

Rect NameArea(const Rect& tile) { return {tile.left + 5, tile.bottom - kNameBandHeight, tile.right - 5, tile.bottom}; }

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void DrawTileName(QPainter& painter, const QRect& area, const QString& name) {
  const QFontMetrics metrics = painter.fontMetrics();
  const int lineHeight = metrics.height();
  if (area.height() < lineHeight) return;
  if (metrics.horizontalAdvance(name) <= area.width()) {
    DrawLine(painter, area, name);
    return;
  }
  if (2 * lineHeight > area.height()) {
    DrawLine(painter, area, FittingStart(metrics, name, area.width(), true));
    return;
  }
  const int middle = (area.top() + area.top() + area.height()) / 2;
  const QRect upper(area.left(), area.top(), area.width(), middle - area.top());
  const QRect lower(area.left(), middle, area.width(), area.top() + area.height() - middle);
  const QString first = FittingStart(metrics, name, area.width(), false);
  const QString rest = name.mid(first.size());
  DrawLine(painter, upper, first);
  DrawLine(painter, lower,
           metrics.horizontalAdvance(rest) <= area.width() ? rest : FittingStart(metrics, rest, area.width(), true));
}

void PaintThumbnail(Strip& strip) {
  if (!strip.window) return;
  const QSize size = strip.window->ClientSize();
  if (size.isEmpty()) return;
  if (strip.backBuffer.size() != size) strip.backBuffer = QImage(size, QImage::Format_RGB32);
  const QRect client(QPoint(0, 0), size);
  const Layout layout = LayoutOf(strip);
  const Rect clip{0, 0, size.width(), size.height()};
  QPainter painter(&strip.backBuffer);
  DrawBackground(strip, painter, client);
  {
    std::lock_guard<std::mutex> lock(strip.itemLock);
    for (int32_t i = 0; i < Count(strip); ++i) {
      const Rect tile = layout.TileRect(i);
      if (tile.Intersects(clip)) DrawTile(strip, painter, *strip.items[i], tile, i == strip.current);
    }
  }
  DrawMarks(strip, painter, layout);
  painter.end();
  strip.window->Present();
}

}  // namespace tq::thumbnail
