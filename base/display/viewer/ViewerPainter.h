#pragma once
// Painting the viewer window: the scene (background, the visible part of
// the frame, flash, overlays, foreground layers, ROI shade and frame) into
// sceneBitmap, then the transient layers (the ROI being edited, the zoom
// badge) over a copy of it in paintBitmap, which the window shows. All on
// the window thread under overlayLock.
#include <QPainter>
#include <string>

#include "display/viewer/ViewerLayout.h"

namespace tq::display {

// The part of a frame axis that is visible: source start and length in frame
// pixels, target start and length in client pixels. For a picture lying at
// [iL, iR) (size dw = iR - iL) in a client [cl, cr) with W frame pixels; the
// products are 64-bit, so a large frame at high zoom does not overflow.
struct VisibleSpan {
  int32_t source = 0;
  int32_t sourceLength = 0;
  int32_t target = 0;
  int32_t targetLength = 0;
};
VisibleSpan VisiblePart(int32_t frameSize, int32_t iL, int32_t iR, int32_t cl, int32_t cr);

// Repaints the window: rebuild 1 paints the scene again, 0 reuses the scene
// as last built and only redraws the transient layers.
void RedrawViewer(TqViewerRec& viewer, bool rebuild);
void PaintViewerScene(TqViewerRec& viewer, QImage& scene, const ClientRect& client);
void DrawViewerZoomBadge(TqViewerRec& viewer, QImage& picture, const ClientRect& client);

// Corner marks of a detected region: two 20-pixel arms at each corner along
// its edges; nothing when two neighbouring corners coincide.
bool RegionArmPoint(QPoint from, QPoint toward, QPoint* arm);
void DrawRegionCorners(QPainter& painter, const QPoint corners[4]);

// The zoom badge's text: the picture's width in per cent of the frame's
// ("150%"). Needs a displayed frame.
std::wstring ZoomBadgeText(const TqViewerRec& viewer);

// Fonts of the window's own texts.
TqFontInfo ForegroundTextFont();
TqFontInfo ZoomBadgeFont();

}  // namespace tq::display
