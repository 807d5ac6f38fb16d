#include "display/thumbnail/ThumbnailPainter.h"

#include <QFontMetrics>
#include <QPainter>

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

void DrawBackground(const Strip& strip, QPainter& painter, const QRect& client) {
  if (strip.backImage) {
    const TqImageRec& image = *strip.backImage;
    const QImage::Format format = image.type == TQ_IMAGE_GRAY ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
    const QImage rows(image.bits, image.width, image.height, image.widthStep, format);
    const QSize outer = strip.window ? strip.window->size() : client.size();
    // Rows are stored bottom-up: draw them flipped.
    painter.save();
    painter.translate(0, outer.height());
    painter.scale(1, -1);
    painter.drawImage(QRect(QPoint(0, 0), outer), rows);
    painter.restore();
    painter.fillRect(client, kBackImageTint);
  } else {
    painter.fillRect(client, FromColorRef(strip.backColor));
  }
}

void DrawTile(const Strip& strip, QPainter& painter, const ThumbnailItem& item, const Rect& tile, bool current) {
  if (item.state == kHot || item.state == kSelected)
    painter.fillRect(ToQRect(tile), QColor(0, 0, 0, item.state == kHot ? kHotShade : kSelectedShade));
  if (!item.bitmap.isNull()) {
    const Rect picture = FitRect(item.bitmap.width(), item.bitmap.height(), PictureBox(tile));
    painter.drawImage(ToQRect(picture), item.bitmap);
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

void DrawMarks(const Strip& strip, QPainter& painter, const Layout& layout) {
  if (strip.dropIndex != -1) {
    const Rect slot = layout.TileRect(strip.dropIndex);
    painter.setPen(QPen(Qt::white, 2));
    if (layout.mode == kColumn)
      painter.drawLine(slot.left - 2, slot.top, slot.right, slot.top);
    else
      painter.drawLine(slot.left, slot.top - 2, slot.left, slot.bottom);
  }
  if (strip.bandShown) {
    const QRect band = ToQRect(strip.bandRect);
    painter.fillRect(band, kBandFill);
    painter.setPen(QPen(QColor(0, 0, 0xFF), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(band).adjusted(0.5, 0.5, -0.5, -0.5));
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
  painter.setRenderHint(QPainter::Antialiasing);
  DrawMarks(strip, painter, layout);
  painter.end();
  strip.window->Present();
}

}  // namespace tq::thumbnail
