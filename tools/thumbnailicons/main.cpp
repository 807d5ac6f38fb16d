// Draws the thumbnail strip's pictures: eight 261 x 196 file-kind icons with
// transparent surroundings and two opaque 24 x 24 check boxes, written as
// PNG files into the folder given on the command line.
//   thumbnailicons base/display/thumbnail/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Every icon shares this drawing space, and the shape functions below use absolute coordinates
// within it.
constexpr int kIconWidth = 261;
constexpr int kIconHeight = 196;

// A sheet of paper with a folded corner, centred in the icon.
QPainterPath Sheet() {
  QPainterPath path;
  // Centred: (70+191)/2 = 130.5 is half of 261, and (12+184)/2 = 98 is half of 196. The top-right
  // corner is cut diagonally by fold.
  const qreal left = 70, top = 12, right = 191, bottom = 184, fold = 30;
  path.moveTo(left, top);
  path.lineTo(right - fold, top);
  path.lineTo(right, top + fold);
  path.lineTo(right, bottom);
  path.lineTo(left, bottom);
  path.closeSubpath();
  return path;
}

void DrawSheet(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(90, 90, 90), 3));
  p.setBrush(fill);
  p.drawPath(Sheet());
  p.setBrush(QColor(220, 220, 220));
  QPolygonF corner;
  // The triangle repeats the fold: 161 is right - fold and 42 is top + fold, so changing Sheet's
  // numbers means changing these too.
  corner << QPointF(161, 12) << QPointF(161, 42) << QPointF(191, 42);
  p.drawPolygon(corner);
}

void Lines(QPainter& p, int count, int top, int step, const QColor& colour) {
  p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
  // The lines run from 88 to 172, inside the sheet's edges at 70 and 191, with round caps.
  for (int i = 0; i < count; ++i) p.drawLine(88, top + i * step, 172, top + i * step);
}

void Badge(QPainter& p, const QColor& colour, const QString& text) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // The badge starts at x 52, left of the sheet's edge at 70, so it overhangs the sheet's left
  // side.
  p.drawRoundedRect(QRectF(52, 120, 110, 48), 8, 8);
  QFont font("DejaVu Sans", 22, QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(52, 120, 110, 48), Qt::AlignCenter, text);
}

// The plain sheet stands for any kind without its own picture.
void Other(QPainter& p) { DrawSheet(p, Qt::white); }

void Folder(QPainter& p) {
  p.setPen(QPen(QColor(160, 110, 20), 3));
  p.setBrush(QColor(240, 190, 60));
  QPainterPath back;
  back.moveTo(30, 40);
  back.lineTo(100, 40);
  back.lineTo(118, 58);
  back.lineTo(230, 58);
  back.lineTo(230, 176);
  back.lineTo(30, 176);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(252, 212, 90));
  p.drawRect(QRectF(30, 78, 200, 98));
}

void Image(QPainter& p) {
  p.setPen(QPen(QColor(70, 70, 70), 3));
  p.setBrush(QColor(135, 200, 250));
  p.drawRect(QRectF(24, 24, 213, 148));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 215, 0));
  p.drawEllipse(QPointF(185, 62), 18, 18);
  p.setBrush(QColor(60, 150, 60));
  QPolygonF hills;
  hills << QPointF(26, 170) << QPointF(90, 82) << QPointF(140, 140) << QPointF(170, 110) << QPointF(235, 170);
  p.drawPolygon(hills);
}

void Video(QPainter& p) {
  p.setPen(QPen(QColor(30, 30, 30), 3));
  p.setBrush(QColor(50, 50, 60));
  p.drawRoundedRect(QRectF(24, 30, 213, 136), 10, 10);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  // Nine holes in each strip, starting at x 36, 60, ... 228.
  for (int x = 36; x < 230; x += 24) {
    p.drawRect(QRectF(x, 38, 12, 10));
    p.drawRect(QRectF(x, 148, 12, 10));
  }
  p.setBrush(QColor(230, 60, 50));
  QPolygonF play;
  play << QPointF(108, 70) << QPointF(108, 126) << QPointF(158, 98);
  p.drawPolygon(play);
}

void Pdf(QPainter& p) {
  DrawSheet(p, Qt::white);
  Lines(p, 3, 60, 18, QColor(170, 170, 170));
  Badge(p, QColor(200, 30, 30), "PDF");
}

void Document(QPainter& p) {
  DrawSheet(p, Qt::white);
  Lines(p, 3, 60, 18, QColor(170, 170, 170));
  Badge(p, QColor(40, 90, 180), "DOC");
}

void Spreadsheet(QPainter& p) {
  DrawSheet(p, Qt::white);
  p.setPen(QPen(QColor(60, 140, 70), 3));
  // A grid of four horizontal lines (56 to 116, every 20) and four vertical lines (86, 115, 144,
  // 173).
  for (int y = 56; y <= 116; y += 20) p.drawLine(86, y, 174, y);
  for (int x = 86; x <= 174; x += 29) p.drawLine(x, 56, x, 116);
  Badge(p, QColor(30, 120, 60), "XLS");
}

void Text(QPainter& p) {
  DrawSheet(p, Qt::white);
  Lines(p, 7, 56, 18, QColor(110, 110, 110));
}

void Box(QImage& image, bool ticked) {
  // The white fill is needed because a new QImage is uninitialised, and RGB32 has no transparency
  // to hide that.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.setBrush(ticked ? QColor(40, 110, 220) : Qt::white);
  p.drawRoundedRect(QRectF(2, 2, 20, 20), 3, 3);
  if (ticked) {
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick;
    // The tick stays inside the 20-pixel box drawn above.
    tick << QPointF(6.5, 12.5) << QPointF(10.5, 16.5) << QPointF(17.5, 7.5);
    p.drawPolyline(tick);
  }
}

// The file is named by number alone: <folder>/<id>.png.
bool Save(const QImage& image, const QString& folder, int id) {
  const QString path = QString("%1/%2.png").arg(folder).arg(id);
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: thumbnailicons <folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The array order sets the file numbers: Other is 128, Folder 129, and so on up to Text at 135.
  // The ticked box then gets 136 and the empty box 137.
  const std::function<void(QPainter&)> icons[] = {Other, Folder, Image, Video, Pdf, Document, Spreadsheet, Text};
  int id = 128;
  for (const auto& draw : icons) {
    QImage image(kIconWidth, kIconHeight, QImage::Format_ARGB32);
    // ARGB32 starts uninitialised, so it is cleared to transparent to keep everything outside the
    // drawn shapes see-through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is ended before saving so that all drawing has reached the image.
    p.end();
    // The first failed write stops the run; files already written stay in the folder.
    if (!Save(image, folder, id++)) return 1;
  }
  for (bool ticked : {true, false}) {
    QImage box(24, 24, QImage::Format_RGB32);
    Box(box, ticked);
    if (!Save(box, folder, id++)) return 1;
  }
  return 0;
}
