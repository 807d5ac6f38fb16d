#include "app/recording/RecordBadge.h"

#include <QFont>
#include <QPainter>

#include "app/sdk/FontFace.h"

namespace scanner {
namespace {

constexpr const char* kBadgePicture = ":/skin/img/record_badge.svg";
constexpr const char* kBadgeOverlay = ":/skin/img/record_badge_overlay.svg";
constexpr int kTextLeft = 64;
constexpr int kTextHeight = 36;

}  // namespace

QImage LoadRecordBadge() {
  QImage badge(kBadgePicture);
  if (badge.isNull()) return {};
  badge = badge.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage overlay(kBadgeOverlay);
  if (!overlay.isNull()) {
    QPainter painter(&badge);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(0, 0), overlay);
  }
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
