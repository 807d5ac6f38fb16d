#include "display/viewer/ViewerCursors.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace tq::display {
namespace {

constexpr int kSize = 32;

// A cursor from a shape: `ink` is drawn black, `fill` white, and every other
// pixel is see-through. The painters draw in the two bitmap colours: in the
// image bitmap colour 1 is black and 0 white; in the mask 1 is shown.
template <typename Draw>
QCursor TwoColourCursor(int hotX, int hotY, const Draw& draw) {
  QBitmap image(kSize, kSize), mask(kSize, kSize);
  image.fill(Qt::color0);
  mask.fill(Qt::color0);
  {
    QPainter imagePainter(&image), maskPainter(&mask);
    draw(imagePainter, maskPainter);
  }
  return QCursor(image, mask, hotX, hotY);
}

// A closed outline: white inside, a one-pixel black edge.
void DrawOutlined(QPainter& image, QPainter& mask, const QPainterPath& path) {
  for (QPainter* p : {&image, &mask}) {
    p->setPen(QPen(Qt::color1, 1));
    p->setBrush(p == &mask ? Qt::color1 : Qt::color0);
    p->drawPath(path);
  }
}

QPainterPath RoundedBox(qreal x, qreal y, qreal w, qreal h, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
  return path;
}

// Fingers drawn over the palm: the whole hand filled and edged, then each
// finger's own edge drawn down to `palmTop` so that the fingers stand apart.
void DrawHand(QPainter& image, QPainter& mask, const std::vector<QPainterPath>& fingers, const QPainterPath& palm,
              qreal palmTop) {
  QPainterPath hand = palm;
  for (const QPainterPath& finger : fingers) hand = hand.united(finger);
  DrawOutlined(image, mask, hand);
  image.save();
  image.setClipRect(QRectF(0, 0, kSize, palmTop));
  image.setPen(QPen(Qt::color1, 1));
  image.setBrush(Qt::NoBrush);
  for (const QPainterPath& finger : fingers) image.drawPath(finger);
  image.restore();
}

// Four fingers side by side over the palm, the thumb out to the left; the
// hot spot lies in the tip of the first finger.
QCursor OpenHand() {
  return TwoColourCursor(7, 7, [](QPainter& image, QPainter& mask) {
    const QPainterPath thumb = QTransform().translate(5, 19).rotate(40).map(RoundedBox(-3, -2.5, 11, 5, 2.5));
    DrawHand(image, mask,
             {RoundedBox(5, 4, 5, 16, 2.5), RoundedBox(10, 2, 5, 18, 2.5), RoundedBox(15, 3, 5, 17, 2.5),
              RoundedBox(20, 6, 4, 14, 2), thumb},
             RoundedBox(5, 14, 19, 14, 5), 16);
  });
}

// The fingers curled into the palm: a row of knuckles on top; the hot spot
// lies on the first knuckle.
QCursor GrabbingHand() {
  return TwoColourCursor(6, 5, [](QPainter& image, QPainter& mask) {
    std::vector<QPainterPath> knuckles;
    for (int i = 0; i < 4; ++i) knuckles.push_back(RoundedBox(4 + 5 * i, 3, 5, 9, 2.5));
    knuckles.push_back(QTransform().translate(6, 18).rotate(-25).map(RoundedBox(-2.5, -2.5, 10, 5, 2.5)));
    DrawHand(image, mask, knuckles, RoundedBox(4, 8, 20, 17, 5), 10);
  });
}

// One-pixel black arms from the centre (15, 15), `gap` pixels of open centre
// on each side and `reach` pixels long, with a white border so that the
// cross shows on dark and bright pictures alike.
QCursor Cross(int gap, int reach) {
  return TwoColourCursor(15, 15, [gap, reach](QPainter& image, QPainter& mask) {
    const int c = 15, from = gap + 1, to = gap + reach;
    const QLine arms[4] = {QLine(c - to, c, c - from, c), QLine(c + from, c, c + to, c), QLine(c, c - to, c, c - from),
                           QLine(c, c + from, c, c + to)};
    mask.setPen(Qt::NoPen);
    mask.setBrush(Qt::color1);
    for (const QLine& arm : arms) {
      const QRect line = QRect(arm.p1(), arm.p2()).normalized();
      mask.drawRect(line.adjusted(-1, -1, 1, 1));
    }
    image.setPen(QPen(Qt::color1, 1));
    for (const QLine& arm : arms) image.drawLine(arm);
  });
}

}  // namespace

const QCursor& ViewerCursorShape(ViewerCursor which) {
  static const QCursor openHand = OpenHand();
  static const QCursor grabbingHand = GrabbingHand();
  static const QCursor cross = Cross(2, 13);
  static const QCursor shortCross = Cross(2, 7);
  switch (which) {
    case ViewerCursor::kGrabbingHand: return grabbingHand;
    case ViewerCursor::kCross: return cross;
    case ViewerCursor::kShortCross: return shortCross;
    case ViewerCursor::kOpenHand: break;
  }
  return openHand;
}

}  // namespace tq::display
