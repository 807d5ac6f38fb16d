#include "app/recording/RecordBadge.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "app/sdk/FontFace.h"

namespace scanner {
namespace {

constexpr const char* kBadgePicture = ":/skin/img/record_badge.png";
constexpr const char* kBadgeOverlay = ":/skin/img/record_badge_overlay.png";
constexpr int kTextLeft = 64;
constexpr int kTextHeight = 36;

// `overlay` over `base` from the top left corner, source-over, both in
// premultiplied ARGB. By hand rather than with QPainter: Qt hands fills of
// many spans to worker threads of its own, which is not worth it here.
void BlendOver(QImage* base, const QImage& overlay) {
  const int width = std::min(base->width(), overlay.width());
  const int height = std::min(base->height(), overlay.height());
  for (int y = 0; y < height; ++y) {
    auto* to = reinterpret_cast<QRgb*>(base->scanLine(y));
    const auto* from = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t keep = 255 - qAlpha(from[x]);
      const auto mix = [&](int source, int below) { return source + (below * keep + 127) / 255; };
      to[x] = qRgba(mix(qRed(from[x]), qRed(to[x])), mix(qGreen(from[x]), qGreen(to[x])),
                    mix(qBlue(from[x]), qBlue(to[x])), mix(qAlpha(from[x]), qAlpha(to[x])));
    }
  }
}

}  // namespace

QImage LoadRecordBadge() {
  QImage badge(kBadgePicture);
  if (badge.isNull()) return {};
  badge = badge.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage overlay(kBadgeOverlay);
  if (!overlay.isNull()) BlendOver(&badge, overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return badge;
}

QImage DrawRecordTime(const QImage& base, const QString& text) {
  if (base.isNull()) return {};
  QImage badge = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stored face is a Windows one; a face with these digits stands in.
    QFont font(QString::fromStdWString(InstalledFontFace(L"微软雅黑")));
    font.setPixelSize(kTextHeight);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(kTextLeft, 0, badge.width() - kTextLeft, badge.height()),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces, text);
  }
  // Format_ARGB32 lies in memory as B, G, R, A on this little-endian machine.
  return badge.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace scanner
