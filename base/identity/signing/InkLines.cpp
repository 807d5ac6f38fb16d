#include "identity/signing/InkLines.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include "platform/Bitmap.h"

namespace tq {

void DrawInkLines(uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t bitCount,
                  std::span<const InkLine> lines) {
  QImage view = platform::PaintView(bits, width, height, stride, bitCount);
  if (view.isNull() || lines.empty()) return;
  QPainter painter(&view);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Row 0 of the view is the picture's bottom row.
  painter.translate(0, height);
  painter.scale(1, -1);
  const QColor ink(0, 0, 0, 255);
  for (const InkLine& line : lines) {
    if (line.from == line.to) {
      // What a round-capped line of no length leaves: a dot of the pen's width.
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawEllipse(line.from, line.width / 2, line.width / 2);
      continue;
    }
    painter.setPen(QPen(ink, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(line.from, line.to);
  }
}

}  // namespace tq
