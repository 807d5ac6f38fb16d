/*
 * Builds the viewer's picture in client pixels from the record's view state. PictureRect and
 * ToClient turn the floating picture rectangle and frame coordinates into client pixels,
 * VisiblePart decides which frame columns and rows reach the window, and PaintViewerScene stacks
 * the layers. RedrawViewer paints background around the frame plus the scene into sceneBitmap,
 * then lays the edit outline and zoom badge over paintBitmap.
 */
#include "display/viewer/ViewerPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Image/ops/PixelOps.h"
#include "core/sdk/FontRecord.h"
#include "core/sdk/SdkTextPlacement.h"
#include "display/PictureDrawing.h"
#include "display/viewer/ViewerWidget.h"

namespace tq::display {
namespace {

int32_t Round(double v) { return static_cast<int32_t>(v + 0.5); }

constexpr int kFlashOpacity = 200;
constexpr int kShadeOpacity = 180;
constexpr int kBadgeOpacity = 128;

// The integer picture rectangle.
QRect PictureRect(const ViewRect& r) {
  // QRect's bottom-right corner is inclusive, hence the -1: a view rectangle from 10.4 to 110.6
  // gives columns 10 through 110.
  return QRect(QPoint(Round(r.left), Round(r.top)), QPoint(Round(r.right) - 1, Round(r.bottom) - 1));
}

// A point of the displayed frame in client pixels.
QPoint ToClient(const TqViewerRec& v, double x, double y) {
  const TqImageRec& frame = *v.displayFrame;
  // Scales by picture size over frame size: a 1000-pixel frame shown 500 pixels wide from x = 20
  // puts frame x = 400 at client x = 220.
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

QRect ClientArea(const ClientRect& c) { return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top); }

// Where the visible part of the frame goes in the client area, and which
// part of it that is.
struct FramePart {
  VisibleSpan h, v;
  // Empty when either axis has no source or no target pixels, which also covers a frame that is
  // not shown.
  bool Empty() const { return h.sourceLength <= 0 || v.sourceLength <= 0 || h.targetLength <= 0 || v.targetLength <= 0; }
  QRect Target() const { return Empty() ? QRect() : QRect(h.target, v.target, h.targetLength, v.targetLength); }
};

FramePart VisibleFramePart(const TqViewerRec& v, const ClientRect& c) {
  if (!v.viewValid || !v.displayFrame) return {};
  const QRect picture = PictureRect(v.viewRect);
  return {VisiblePart(v.displayFrame->width, picture.left(), picture.right() + 1, c.left, c.right),
          VisiblePart(v.displayFrame->height, picture.top(), picture.bottom() + 1, c.top, c.bottom)};
}

// Draws the visible part of the frame over the pixels that VisibleFramePart
// names; where it cannot, the background shows there instead.
void PaintFrame(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  const FramePart visible = VisibleFramePart(v, c);
  if (visible.Empty()) return;
  TqImageRec& frame = *v.displayFrame;
  const VisibleSpan& h = visible.h;
  const VisibleSpan& vert = visible.v;
  const ImageROI part{h.source, vert.source, h.source + h.sourceLength, vert.source + vert.sourceLength};
  bool drawn = false;
  // Narrowing the frame's ROI to the visible part makes the blit or the resize read only those
  // pixels.
  if (ApplyImageROI(&part, &frame) == TQ_OK) {
    if (h.sourceLength == h.targetLength && vert.sourceLength == vert.targetLength) {
      BlitColourImage(frame, scene, h.target, vert.target);
      drawn = true;
    } else {
      // The scaled copy is kept in the record and remade only when the target size changes, so a
      // steady view reuses it on every repaint.
      OwnedImage& scratch = v.paintScratch;
      if (!scratch || scratch->width != h.targetLength || scratch->height != vert.targetLength) {
        scratch.reset();
        TqImageRec* made = nullptr;
        if (CreateImageRecord(h.targetLength, vert.targetLength, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &made) ==
            TQ_OK)
          scratch.reset(made);
      }
      if (scratch && ResizeImage(&frame, scratch.get()) == TQ_OK) {
        BlitColourImage(*scratch, scene, h.target, vert.target);
        drawn = true;
      }
    }
    // Once the ROI was applied it is put back to the whole frame, so displayFrame is not left
    // cropped after a paint.
    frame.roi = WholeRoi(frame.width, frame.height);
  }
  // RedrawViewer paints no background under the frame's target, so after a failed ROI, allocation
  // or resize this fill keeps old pixels from showing there.
  if (!drawn) PaintBackground(scene, ClientArea(c), visible.Target(), v.backImage.get(), v.backColor);
}

void PaintFlash(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  // With no overlays the whole ROI, or the picture, is darkened; with overlays only their polygons
  // inside it are, each filled odd-even.
  QRegion clip(RoiOrPicture(v));
  if (!v.overlays.empty()) {
    QRegion regions;
    for (const TqRegionPos& region : v.overlays) regions += QRegion(MappedRegion(v, region), Qt::OddEvenFill);
    clip &= regions;
  }
  DarkenRegion(scene, clip & ClientArea(c), kFlashOpacity);
}

void PaintOverlays(TqViewerRec& v, QPainter& painter) {
  painter.save();
  painter.setClipRect(RoiOrPicture(v));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(0, 255, 0), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const TqRegionPos& region : v.overlays) {
    const QPolygon mapped = MappedRegion(v, region);
    // Only the first four points of each region serve as its corners.
    const QPoint corners[4] = {mapped[0], mapped[1], mapped[2], mapped[3]};
    DrawRegionCorners(painter, corners);
  }
  painter.restore();
}

// Stretched over the whole picture; only its visible part is drawn.
void PaintForegroundImage(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  const TqAlphaImageRec& image = *v.foreImage;
  const QRect picture = PictureRect(v.viewRect);
  StretchImage(scene, QRectF(picture), image, QRectF(0, 0, image.width, image.height), ClientArea(c));
}

void PaintForegroundIcon(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  const TqAlphaImageRec& icon = *v.foreIcon;
  const QRect picture = PictureRect(v.viewRect);
  // Centred across the client width and 5 pixels below whichever is lower, the picture's top or
  // the client's top.
  const int32_t x = (c.right - icon.width - c.left) / 2;
  const int32_t y = std::max(picture.top(), c.top) + 5;
  StretchImage(scene, QRectF(x, y, icon.width, icon.height), icon, QRectF(0, 0, icon.width, icon.height), picture);
}

// Text whose box has its top-left corner at (x, y) (unturned fonts).
void DrawTextAt(QPainter& painter, const TqFontInfo& font, int32_t x, int32_t y, const QString& text) {
  const QFont qfont = tq::ToQFont(font);
  const std::lock_guard<std::mutex> textWork(TextEngineLock());
  painter.setFont(qfont);
  // drawText takes the baseline point, so adding the ascent puts the top of the text box at y.
  painter.drawText(QPointF(x, y + QFontMetrics(qfont).ascent()), text);
}

void PaintForegroundText(TqViewerRec& v, QPainter& painter, const ClientRect& c) {
  const TqFontInfo font = ForegroundTextFont();
  TextPlacement box;
  // A nonzero result from LocateText leaves the text undrawn.
  if (LocateText(0, 0, v.foreText.c_str(), font, &box)) return;
  const QRect picture = PictureRect(v.viewRect);
  painter.save();
  painter.setClipRect(picture);
  painter.setPen(ColourOf(0x00FFFF));
  // Centred across the client width at the visible top of the picture, clipped to the picture.
  DrawTextAt(painter, font, (c.right - box.width - c.left) / 2, std::max(picture.top(), c.top),
             QString::fromWCharArray(v.foreText.c_str(), static_cast<qsizetype>(v.foreText.size())));
  painter.restore();
}

// A 1-pixel rectangle outline through the four corners.
void Outline(QImage& scene, int l, int t, int r, int b, QRgb colour) {
  FillRect(scene, QRect(QPoint(l, t), QPoint(r, t)), colour);
  FillRect(scene, QRect(QPoint(l, b), QPoint(r, b)), colour);
  FillRect(scene, QRect(QPoint(l, t), QPoint(l, b)), colour);
  FillRect(scene, QRect(QPoint(r, t), QPoint(r, b)), colour);
}

void PaintRoi(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  const QRect picture = PictureRect(v.viewRect);
  const QPoint a = ToClient(v, v.displayRoi.left, v.displayRoi.top);
  const QPoint b = ToClient(v, v.displayRoi.right, v.displayRoi.bottom);
  const int rl = a.x(), rt = a.y(), rr = b.x(), rb = b.y();
  // The picture outside the ROI is shaded, clipped to the client area; the ROI rectangle is
  // inclusive, hence rr - 1 and rb - 1.
  DarkenRegion(scene, (QRegion(picture) - QRegion(QRect(QPoint(rl, rt), QPoint(rr - 1, rb - 1)))) & ClientArea(c),
               kShadeOpacity);
  const QRgb blue = ColourOf(0xFF0000).rgb();
  Outline(scene, rl, rt, rr, rb, blue);
  // Edge midpoints for the handles: rl = 100 and rr = 201 give mx = Round(150.5) = 151.
  const int mx = Round((rl + rr) * 0.5), my = Round((rt + rb) * 0.5);
  // Eight 5-by-5 handles centred on the four corners and the four edge midpoints.
  for (const QPoint& p : {QPoint(rl, rt), QPoint(rl, rb), QPoint(rr, rb), QPoint(rr, rt), QPoint(rl, my),
                          QPoint(mx, rt), QPoint(rr, my), QPoint(mx, rb)})
    FillRect(scene, QRect(p.x() - 2, p.y() - 2, 5, 5), blue);
}

// The region being edited: a white outline, then a dotted one over it.
void PaintEditRect(const ViewRect& r, QImage& image) {
  const int l = Round(r.left), t = Round(r.top), rr = Round(r.right), b = Round(r.bottom);
  Outline(image, l, t, rr, b, qRgb(255, 255, 255));
  const QRgb dot = ColourOf(0xFF9933).rgb();
  const QRect inside = image.rect();
  const auto plot = [&](int x, int y) {
    // The bounds test skips dots past the image, since the edit rectangle can reach beyond it; the
    // direct write needs 32 bits per pixel.
    if (inside.contains(x, y)) reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = dot;
  };
  // min and max let the dots run whichever way the rectangle was dragged; every second pixel gets
  // a dot, leaving white between.
  for (int x = std::min(l, rr); x <= std::max(l, rr); x += 2) plot(x, t), plot(x, b);
  for (int y = std::min(t, b); y <= std::max(t, b); y += 2) plot(l, y), plot(rr, y);
}

}  // namespace

VisibleSpan VisiblePart(int32_t W, int32_t iL, int32_t iR, int32_t cl, int32_t cr) {
  VisibleSpan span;
  const int64_t dw = int64_t{iR} - iL;
  // A picture of zero or negative width, or an empty frame, gives the all-zero span, which
  // FramePart treats as empty.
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
  // s is floored, so dx marks where the first kept column starts and may lie slightly left of cl.
  // Example: W = 1000, picture [-500, 1500) so dw = 2000, client [0, 800): s = 250, dx = 0, e =
  // 350, dW = 800, source = 250, sourceLength = 400, so 400 frame columns fill 800 client columns.
  const int64_t s = int64_t{W} * (int64_t{cl} - iL) / dw;
  const int64_t dx = iL + round(static_cast<double>(s) * dw / W);
  const int64_t e = iR > cr ? int64_t{W} * (int64_t{iR} - cr) / dw : 0;
  const int64_t dW = iR - round(static_cast<double>(e) * dw / W) - dx;
  span.target = static_cast<int32_t>(dx);
  span.targetLength = static_cast<int32_t>(dW);
  span.source = static_cast<int32_t>(round(static_cast<double>(W) * (dx - iL) / dw));
  // The cap keeps source plus length within the frame's W columns after rounding.
  span.sourceLength = static_cast<int32_t>(std::min<int64_t>(round(static_cast<double>(dW) * W / dw), W - span.source));
  return span;
}

bool RegionArmPoint(QPoint from, QPoint toward, QPoint* arm) {
  constexpr int kArm = 20;
  // Axis-aligned edges are handled apart so the slope below never divides by zero; coinciding
  // points give no direction and return false.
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
  // dx is chosen so that dx² + (dx·e)² = 20²: from (0, 0) toward (30, 40), e = 4/3, dx = 12 and
  // the arm ends at (12, 16).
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
    // One failed arm returns before anything is drawn, so a region with two coinciding
    // neighbouring corners gets no marks at all.
    if (!RegionArmPoint(c[i], c[first], &arms[i][0]) || !RegionArmPoint(c[i], c[second], &arms[i][1])) return;
  }
  for (int i = 0; i < 4; ++i) painter.drawPolyline(QPolygon({arms[i][0], c[i], arms[i][1]}));
}

std::wstring ZoomBadgeText(const TqViewerRec& v) {
  // Picture width over frame width: a 1500-pixel-wide picture of a 1000-pixel frame reads 150%;
  // the frame must have nonzero width.
  const float percent = v.viewRect.Width() * 100 / v.displayFrame->width;
  wchar_t text[32];
  std::swprintf(text, 32, L"%d%%", Round(percent));
  return text;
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

// Layer order matters: flash and overlays sit on the frame, the foreground layers on those, and
// the ROI shade last so it also darkens foreground layers outside the ROI.
void PaintViewerScene(TqViewerRec& v, QImage& scene, const ClientRect& c) {
  if (!v.viewValid || !v.displayFrame) return;
  PaintFrame(v, scene, c);
  if (v.flashOn) PaintFlash(v, scene, c);
  if (!v.overlays.empty()) {
    // Each QPainter is scoped to its layer, so it has ended before the next layer writes pixels
    // directly.
    QPainter painter(&scene);
    PaintOverlays(v, painter);
  }
  if (v.foreImage) PaintForegroundImage(v, scene, c);
  if (v.foreIcon) PaintForegroundIcon(v, scene, c);
  if (!v.foreText.empty()) {
    QPainter painter(&scene);
    PaintForegroundText(v, painter, c);
  }
  if (v.displayRoiSet) PaintRoi(v, scene, c);
}

void DrawViewerZoomBadge(TqViewerRec& v, QImage& image, const ClientRect& c) {
  if (!v.viewValid || !v.displayFrame) return;
  // The edit outline comes first, so the centred badge covers it where they meet.
  if (v.editRectOn) PaintEditRect(v.editRect, image);
  if (v.zoomBadgeOn) {
    const std::wstring text = ZoomBadgeText(v);
    const TqFontInfo font = ZoomBadgeFont();
    TextPlacement box;
    if (LocateText(0, 0, text.c_str(), font, &box)) return;
    // Six pixels of padding on each side and three above and below the text; the badge is centred
    // in the client size.
    const int32_t bw = box.width + 12, bh = box.height + 6;
    const int32_t x = static_cast<int32_t>(std::floor((c.right - c.left - bw) * 0.5 + 0.5));
    const int32_t y = static_cast<int32_t>(std::floor((c.bottom - c.top - bh) * 0.5 + 0.5));
    const QRect badge(x, y, bw, bh);
    QPainterPath rounded;
    rounded.addRoundedRect(badge, 2.5, 2.5);
    QPainter painter(&image);
    painter.setClipPath(rounded);
    painter.fillRect(badge, QColor(0, 0, 0, kBadgeOpacity));
    painter.setPen(ColourOf(0xEBEBEB));
    const std::lock_guard<std::mutex> textWork(TextEngineLock());
    painter.setFont(tq::ToQFont(font));
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromWCharArray(text.c_str(), static_cast<qsizetype>(text.size())));
  }
}

void RedrawViewer(TqViewerRec& v, bool rebuild) {
  if (!v.widget || v.sceneBitmap.isNull()) return;
  const ClientRect client = ViewerClient(v);
  if (rebuild) {
    v.paintBitmap = QImage();  // the scene is painted in place, not into a copy
    // The frame hides the background under it: paint only around it.
    const QRect area = ClientArea(client);
    // Only the area outside the visible frame target gets background here; PaintFrame fills that
    // target itself when it cannot draw.
    const QRect covered = VisibleFramePart(v, client).Target();
    PaintBackground(v.sceneBitmap, area, QRegion(area) - QRegion(covered), v.backImage.get(), v.backColor);
    PaintViewerScene(v, v.sceneBitmap, client);
  }
  // QImage copies share pixels until written, so drawing the transient layers into paintBitmap
  // detaches it and leaves sceneBitmap holding the scene alone; a redraw without rebuild then
  // starts again from that clean scene.
  v.paintBitmap = v.sceneBitmap;
  if (v.viewValid && (v.editRectOn || v.zoomBadgeOn)) DrawViewerZoomBadge(v, v.paintBitmap, client);
  v.widget->update();
}

}  // namespace tq::display
