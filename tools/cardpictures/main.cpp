// cardpictures: draws the blank front and back of a resident identity card
// (337 x 212) that the SDK composes card images on, and writes them as the
// JPEG files compiled into TqBase. Run it again after changing the drawing:
//   cardpictures <folder>     writes <folder>/front.jpg and <folder>/back.jpg
// The labels sit where the composed fields expect them (field text starts at
// x 62 on the front and x 140 on the back).
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 337, kHeight = 212;
const QColor kLabel(0x2f, 0x6f, 0xb0);

// A pale card ground with fine wave lines, as security printing has.
void Ground(QPainter& painter, QColor top, QColor bottom) {
  QLinearGradient gradient(0, 0, kWidth, kHeight);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.fillRect(0, 0, kWidth, kHeight, gradient);
  painter.setPen(QPen(QColor(180, 200, 220, 70), 0.6));
  for (int line = -10; line < kHeight + 10; line += 6) {
    QPainterPath wave;
    wave.moveTo(0, line);
    for (int x = 0; x <= kWidth; x += 4) wave.lineTo(x, line + 3 * std::sin(x / 17.0 + line / 11.0));
    painter.drawPath(wave);
  }
}

QFont LabelFont(int pixels, bool bold = false) {
  QFont font("Noto Sans CJK SC");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Text with its top-left corner at (x, y).
void Label(QPainter& painter, int x, int y, const QString& text, int pixels = 13) {
  painter.setFont(LabelFont(pixels));
  painter.setPen(kLabel);
  painter.drawText(QRect(x, y, 200, pixels + 8), Qt::AlignLeft | Qt::AlignTop, text);
}

QImage Front() {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Ground(painter, QColor(236, 243, 248), QColor(246, 240, 232));
  Label(painter, 16, 34, QStringLiteral("姓  名"));
  Label(painter, 16, 59, QStringLiteral("性  别"));
  Label(painter, 94, 59, QStringLiteral("民  族"));
  Label(painter, 16, 83, QStringLiteral("出  生"));
  Label(painter, 106, 83, QStringLiteral("年"));
  Label(painter, 136, 83, QStringLiteral("月"));
  Label(painter, 166, 83, QStringLiteral("日"));
  Label(painter, 16, 108, QStringLiteral("住  址"));
  Label(painter, 16, 172, QStringLiteral("公民身份号码"));
  // The photo area: a lighter field the photo is keyed onto.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(250, 250, 252, 160));
  painter.drawRoundedRect(QRectF(208, 26, 108, 132), 4, 4);
  painter.end();
  return image;
}

QImage Back() {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Ground(painter, QColor(246, 240, 230), QColor(236, 243, 248));
  // An emblem of our own: a red disc with a golden five-pointed star.
  const QPointF centre(52, 52);
  QRadialGradient disc(centre, 30);
  disc.setColorAt(0, QColor(222, 60, 50));
  disc.setColorAt(1, QColor(176, 30, 30));
  painter.setPen(QPen(QColor(214, 170, 60), 2));
  painter.setBrush(disc);
  painter.drawEllipse(centre, 30, 30);
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = i % 2 == 0 ? 20 : 8;
    const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    if (i == 0) star.moveTo(point);
    else star.lineTo(point);
  }
  star.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(248, 210, 80));
  painter.drawPath(star);
  painter.setFont(LabelFont(19, true));
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(QRect(100, 28, 230, 26), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("中华人民共和国"));
  painter.setFont(LabelFont(26, true));
  painter.drawText(QRect(100, 60, 230, 34), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("居民身份证"));
  Label(painter, 70, 147, QStringLiteral("签发机关"));
  Label(painter, 70, 173, QStringLiteral("有效期限"));
  painter.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cardpictures <folder>\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QImage front = Front(), back = Back();
  front.setDotsPerMeterX(3780);  // 96 dpi
  front.setDotsPerMeterY(3780);
  back.setDotsPerMeterX(3780);
  back.setDotsPerMeterY(3780);
  if (!front.save(folder + "/front.jpg", "JPEG", 92) || !back.save(folder + "/back.jpg", "JPEG", 92)) {
    std::fprintf(stderr, "cardpictures: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
