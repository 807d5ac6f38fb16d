#include "display/viewer/ViewerPainter.h"

#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Image/ops/PixelOps.h"
#include "core/sdk/SdkTextPlacement.h"
#include "display/PictureDrawing.h"
#include "display/viewer/ViewerWidget.h"
#include "platform/Font.h"

namespace tq::display {
namespace {

int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

constexpr int kFlashOpacity = 200;
constexpr int kShadeOpacity = 180;
constexpr int kBadgeOpacity = 128;

// The integer picture rectangle.
QRect PictureRect(const ViewRect& r) {
  return QRect(QPoint(Round(r.left), Round(r.top)), QPoint(Round(r.right) - 1, Round(r.bottom) - 1));
}

// A point of the displayed frame in client pixels.
QPoint ToClient(const TqViewerRec& v, double x, double y) {
  const TqImageRec& frame = *v.displayFrame;
  return QPoint(Round(x * v.viewRect.Width() / frame.width + v.viewRect.left),
                Round(y * v.viewRect.Height() / frame.height + v.viewRect.top));
}

// The ROI client rectangle while a ROI is shown, else the picture rectangle.
QRect RoiOrPicture(const TqViewerRec& v) {
  if (!v.displayRoiSet) return PictureRect(v.viewRect);
  const QPoint a = ToClient(v, v.displayRoi.left, v.displayRoi.top);
  const QPoint b = ToClient(v, v.displayRoi.right, v.displayRoi.bottom);
  return QRect(a, QPoint(b.x() - 1, b.y() - 1));
}

QPolygon MappedRegion(const TqViewerRec& v, const TqRegionPos& region) {
  QPolygon polygon;
  for (const TqRegionPoint& p : region.points) polygon << ToClient(v, p.x, p.y);
  return polygon;
}

void PaintFrame(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  TqImageRec& frame = *v.displayFrame;
  const QRect picture = PictureRect(v.viewRect);
  const VisibleSpan h = VisiblePart(frame.width, picture.left(), picture.right() + 1, c.left, c.right);
  const VisibleSpan vert = VisiblePart(frame.height, picture.top(), picture.bottom() + 1, c.top, c.bottom);
  if (h.sourceLength <= 0 || vert.sourceLength <= 0 || h.targetLength <= 0 || vert.targetLength <= 0) return;
  const ImageROI part{h.source, vert.source, h.source + h.sourceLength, vert.source + vert.sourceLength};
  if (ApplyImageROI(&part, &frame)) return;
  painter.end();  // the frame is written straight into the scene's pixels
  if (h.sourceLength == h.targetLength && vert.sourceLength == vert.targetLength) {
    BlitColourImage(frame, v.sceneBitmap, h.target, vert.target);
  } else {
    OwnedImage& scratch = v.paintScratch;
    if (!scratch || scratch->width != h.targetLength || scratch->height != vert.targetLength) {
      scratch.reset();
      TqImageRec* made = nullptr;
      if (CreateImageRecord(h.targetLength, vert.targetLength, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &made) ==
          TQ_OK)
        scratch.reset(made);
    }
    if (scratch && ResizeImage(&frame, scratch.get()) == TQ_OK)
      BlitColourImage(*scratch, v.sceneBitmap, h.target, vert.target);
  }
  frame.roi = WholeRoi(frame.width, frame.height);
  painter.begin(&v.sceneBitmap);
}

void PaintFlash(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  QRegion clip(RoiOrPicture(v));
  if (!v.overlays.empty()) {
    QRegion regions;
    for (const TqRegionPos& region : v.overlays) regions += QRegion(MappedRegion(v, region), Qt::OddEvenFill);
    clip &= regions;
  }
  painter.save();
  painter.setClipRegion(clip);
  painter.fillRect(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top), QColor(0, 0, 0, kFlashOpacity));
  painter.restore();
}

void PaintOverlays(TqViewerRec& v, QPainter& painter) {
  painter.save();
  painter.setClipRect(RoiOrPicture(v));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(0, 255, 0), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const TqRegionPos& region : v.overlays) {
    const QPolygon mapped = MappedRegion(v, region);
    const QPoint corners[4] = {mapped[0], mapped[1], mapped[2], mapped[3]};
    DrawRegionCorners(painter, corners);
  }
  painter.restore();
}

void PaintForegroundImage(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  const TqAlphaImageRec& image = *v.foreImage;
  const QRect picture = PictureRect(v.viewRect);
  const VisibleSpan h = VisiblePart(image.width, picture.left(), picture.right() + 1, c.left, c.right);
  const VisibleSpan vert = VisiblePart(image.height, picture.top(), picture.bottom() + 1, c.top, c.bottom);
  DrawImagePart(painter, QRectF(h.target, vert.target, h.targetLength, vert.targetLength), image,
                QRectF(h.source, vert.source, h.sourceLength, vert.sourceLength));
}

void PaintForegroundIcon(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  const TqAlphaImageRec& icon = *v.foreIcon;
  const QRect picture = PictureRect(v.viewRect);
  const int32_t x = (c.right - icon.width - c.left) / 2;
  const int32_t y = std::max(picture.top(), c.top) + 5;
  painter.save();
  painter.setClipRect(picture);
  DrawImagePart(painter, QRectF(x, y, icon.width, icon.height), icon, QRectF(0, 0, icon.width, icon.height));
  painter.restore();
}

// Text whose box has its top-left corner at (x, y) (unturned fonts).
void DrawTextAt(QPainter& painter, const TqFontInfo& font, int32_t x, int32_t y, const QString& text) {
  const QFont qfont = platform::ToQFont(font);
  painter.setFont(qfont);
  painter.drawText(QPointF(x, y + QFontMetrics(qfont).ascent()), text);
}

void PaintForegroundText(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  const TqFontInfo font = ForegroundTextFont();
  TextPlacement box;
  if (LocateText(0, 0, v.foreText.c_str(), font, &box)) return;
  const QRect picture = PictureRect(v.viewRect);
  painter.save();
  painter.setClipRect(picture);
  painter.setPen(ColourOf(0x00FFFF));
  DrawTextAt(painter, font, (c.right - box.width - c.left) / 2, std::max(picture.top(), c.top),
             QString::fromWCharArray(v.foreText.c_str(), static_cast<qsizetype>(v.foreText.size())));
  painter.restore();
}

void PaintRoi(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  const QRect picture = PictureRect(v.viewRect);
  const QPoint a = ToClient(v, v.displayRoi.left, v.displayRoi.top);
  const QPoint b = ToClient(v, v.displayRoi.right, v.displayRoi.bottom);
  const int rl = a.x(), rt = a.y(), rr = b.x(), rb = b.y();
  painter.save();
  painter.setClipRegion(QRegion(picture).subtracted(QRegion(QRect(QPoint(rl, rt), QPoint(rr - 1, rb - 1)))));
  painter.fillRect(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top), QColor(0, 0, 0, kShadeOpacity));
  painter.restore();
  const QColor blue = ColourOf(0xFF0000);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(blue, 1));
  painter.drawPolyline(QPolygon({QPoint(rl, rt), QPoint(rr, rt), QPoint(rr, rb), QPoint(rl, rb), QPoint(rl, rt)}));
  const int mx = Round((rl + rr) * 0.5), my = Round((rt + rb) * 0.5);
  for (const QPoint& p : {QPoint(rl, rt), QPoint(rl, rb), QPoint(rr, rb), QPoint(rr, rt), QPoint(rl, my),
                          QPoint(mx, rt), QPoint(rr, my), QPoint(mx, rb)})
    painter.fillRect(QRect(p.x() - 2, p.y() - 2, 5, 5), blue);
  painter.restore();
}

}  // namespace

VisibleSpan VisiblePart(int32_t W, int32_t iL, int32_t iR, int32_t cl, int32_t cr) {
  VisibleSpan span;
  const int64_t dw = int64_t{iR} - iL;
  if (dw <= 0 || W <= 0) return span;
  if (iL > cl) {  // the picture starts inside the window: all of it
    span.sourceLength = W;
    span.target = iL;
    span.targetLength = static_cast<int32_t>(std::min<int64_t>(dw, INT32_MAX));
    return span;
  }
  // Frame columns cut off at either edge, whole ones only, and the client
  // columns they leave.
  const auto round = [](double v) { return static_cast<int64_t>(v + 0.5); };
  const int64_t s = int64_t{W} * (int64_t{cl} - iL) / dw;
  const int64_t dx = iL + round(static_cast<double>(s) * dw / W);
  const int64_t e = iR > cr ? int64_t{W} * (int64_t{iR} - cr) / dw : 0;
  const int64_t dW = iR - round(static_cast<double>(e) * dw / W) - dx;
  span.target = static_cast<int32_t>(dx);
  span.targetLength = static_cast<int32_t>(dW);
  span.source = static_cast<int32_t>(round(static_cast<double>(W) * (dx - iL) / dw));
  span.sourceLength = static_cast<int32_t>(std::min<int64_t>(round(static_cast<double>(dW) * W / dw), W - span.source));
  return span;
}

bool RegionArmPoint(QPoint from, QPoint toward, QPoint* arm) {
  constexpr int kArm = 20;
  if (from.x() == toward.x()) {
    if (from.y() == toward.y()) return false;
    *arm = QPoint(from.x(), toward.y() < from.y() ? from.y() - kArm : from.y() + kArm);
    return true;
  }
  if (from.y() == toward.y()) {
    *arm = QPoint(toward.x() < from.x() ? from.x() - kArm : from.x() + kArm, from.y());
    return true;
  }
  const double e = static_cast<double>(toward.y() - from.y()) / (toward.x() - from.x());
  double dx = std::sqrt(kArm * kArm / (e * e + 1));
  if (toward.x() < from.x()) dx = -dx;
  *arm = QPoint(from.x() + static_cast<int>(dx + 0.5), from.y() + static_cast<int>(dx * e + 0.5));
  return true;
}

void DrawRegionCorners(QPainter& painter, const QPoint c[4]) {
  QPoint arms[4][2];  // per corner: toward the previous corner, toward the next
  for (int i = 0; i < 4; ++i) {
    const int previous = (i + 3) % 4, next = (i + 1) % 4;
    // Corner 0 pairs with 1 then 3, corner 1 with 0 then 2, and so on.
    const int first = i % 2 == 0 ? next : previous, second = i % 2 == 0 ? previous : next;
    if (!RegionArmPoint(c[i], c[first], &arms[i][0]) || !RegionArmPoint(c[i], c[second], &arms[i][1])) return;
  }
  for (int i = 0; i < 4; ++i) painter.drawPolyline(QPolygon({arms[i][0], c[i], arms[i][1]}));
}

TqFontInfo ForegroundTextFont() {
  TqFontInfo font{};
  font.height = 36;
  font.weight = 600;
  std::wcscpy(font.faceName, L"微软雅黑");
  return font;
}

TqFontInfo ZoomBadgeFont() {
  TqFontInfo font{};
  font.height = 32;
  font.width = 16;
  font.weight = 600;
  std::wcscpy(font.faceName, L"Times New Roman");
  return font;
}

void PaintViewerScene(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  if (!v.viewValid || !v.displayFrame) return;
  PaintFrame(v, painter, c);
  if (v.flashOn) PaintFlash(v, painter, c);
  if (!v.overlays.empty()) PaintOverlays(v, painter);
  if (v.foreImage) PaintForegroundImage(v, painter, c);
  if (v.foreIcon) PaintForegroundIcon(v, painter, c);
  if (!v.foreText.empty()) PaintForegroundText(v, painter, c);
  if (v.displayRoiSet) PaintRoi(v, painter, c);
}

void DrawViewerZoomBadge(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  if (!v.viewValid || !v.displayFrame) return;
  if (v.editRectOn) {
    const ViewRect& r = v.editRect;
    const QPolygon outline({QPoint(Round(r.left), Round(r.top)), QPoint(Round(r.right), Round(r.top)),
                            QPoint(Round(r.right), Round(r.bottom)), QPoint(Round(r.left), Round(r.bottom)),
                            QPoint(Round(r.left), Round(r.top))});
    painter.setPen(QPen(Qt::white, 1));
    painter.drawPolyline(outline);
    painter.setPen(QPen(ColourOf(0xFF9933), 1, Qt::DotLine));
    painter.drawPolyline(outline);
  }
  if (v.zoomBadgeOn) {
    const float percent = v.viewRect.Width() * 100 / v.displayFrame->width;
    wchar_t text[32];
    std::swprintf(text, 32, L"%d%%", Round(percent));
    const TqFontInfo font = ZoomBadgeFont();
    TextPlacement box;
    if (LocateText(0, 0, text, font, &box)) return;
    const int32_t bw = box.width + 12, bh = box.height + 6;
    const int32_t x = static_cast<int32_t>(std::floor((c.right - c.left - bw) * 0.5 + 0.5));
    const int32_t y = static_cast<int32_t>(std::floor((c.bottom - c.top - bh) * 0.5 + 0.5));
    const QRect badge(x, y, bw, bh);
    QPainterPath rounded;
    rounded.addRoundedRect(badge, 2.5, 2.5);
    painter.save();
    painter.setClipPath(rounded);
    painter.fillRect(badge, QColor(0, 0, 0, kBadgeOpacity));
    painter.setPen(ColourOf(0xEBEBEB));
    painter.setFont(platform::ToQFont(font));
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QString::fromWCharArray(text));
    painter.restore();
  }
}

void RedrawViewer(TqViewerRec& v, bool rebuild) {
  if (!v.widget || v.sceneBitmap.isNull()) return;
  const ClientRect client = ViewerClient(v);
  if (rebuild) {
    v.paintBitmap = QImage();  // the scene is painted in place, not into a copy
    QPainter painter(&v.sceneBitmap);
    PaintBackground(painter, QRect(client.left, client.top, client.right - client.left, client.bottom - client.top),
                    v.backImage.get(), v.backColor);
    PaintViewerScene(v, painter, client);
  }
  v.paintBitmap = v.sceneBitmap;
  if (v.viewValid && (v.editRectOn || v.zoomBadgeOn)) {
    QPainter painter(&v.paintBitmap);
    DrawViewerZoomBadge(v, painter, client);
  }
  v.widget->update();
}

}  // namespace tq::display
