/*
 * Places the displayed frame in the client area and redoes that placement when the window or the
 * frame changes size. FitViewerRect gives the resting placement, and PlaceViewerZoomRect resizes
 * it about an anchor, then clamps each axis through PlaceAxis. The resize and redraw handlers
 * store the result in viewRect and viewValid under overlayLock, drop the flash, badge and ROI
 * edit, and repaint. They send the layout event only after the lock is let go. ApplyViewerZoom
 * takes the same path for zooms, with the caller holding the lock.
 */
#include "display/viewer/ViewerLayout.h"

#include <algorithm>

#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerPainter.h"
#include "display/viewer/ViewerWidget.h"

namespace tq::display {
namespace {

// Tolerance in pixels for float comparisons; a rectangle thinner than this counts as empty.
constexpr float kEpsilon = 0.001f;
// Caps a quarter-turned zoom at 20 times the frame's size on each axis.
constexpr int32_t kMaxZoom = 20;

// One axis of the placement: keep it covering [lo, hi), or centred.
void PlaceAxis(float& start, float& end, float size, int32_t lo, int32_t hi) {
  // A picture no wider than the window is centred rather than pushed to an edge. Example: size 80
  // in [0,100) with start 30 becomes start (0+100-80)/2 = 10 and end 90.
  const bool narrow = size - static_cast<float>(hi - lo) <= kEpsilon;
  if (start - lo > kEpsilon) {
    start = narrow ? (lo + hi - size) * 0.5f : static_cast<float>(lo);
    end = start + size;
  }
  if (end - hi < -kEpsilon) {
    end = narrow ? (lo + hi + size) * 0.5f : static_cast<float>(hi);
    start = end - size;
  }
}

// A new layout makes the flash, the zoom badge and any ROI edit stale; the cursor depends on the
// geometry, so it is refreshed too.
void EndTransientState(TqViewerRec& viewer) {
  viewer.flashOn = 0;
  viewer.zoomBadgeOn = 0;
  ResetViewerRoiEdit(viewer);
  if (viewer.widget) viewer.widget->RefreshCursor();
}

}  // namespace

Fit FitViewerRect(const ClientRect& c, int32_t stretch, int32_t w, int32_t h) {
  Fit fit;
  const int32_t cw = c.right - c.left, ch = c.bottom - c.top;
  // An empty client area or frame yields valid 0.
  if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) return fit;
  ViewRect& r = fit.rect;
  if (stretch) {
    r = {static_cast<float>(c.left), static_cast<float>(c.top), static_cast<float>(c.right),
         static_cast<float>(c.bottom)};
  } else if (w <= cw && h <= ch) {
    r = {(c.left + c.right - w) * 0.5f, (c.top + c.bottom - h) * 0.5f, (c.left + c.right + w) * 0.5f,
         (c.top + c.bottom + h) * 0.5f};
  } else if (int64_t{w} * ch < int64_t{h} * cw) {
    const float fw = static_cast<float>(ch) * w / h;
    r = {(c.left + c.right - fw) * 0.5f, static_cast<float>(c.top), (c.left + c.right + fw) * 0.5f,
         static_cast<float>(c.bottom)};
  } else {
    const float fh = static_cast<float>(cw) * h / w;
    r = {static_cast<float>(c.left), (c.top + c.bottom - fh) * 0.5f, static_cast<float>(c.right),
         (c.top + c.bottom + fh) * 0.5f};
  }
  // A result thinner than kEpsilon is returned as an invalid Fit.
  if (r.Width() >= kEpsilon && r.Height() >= kEpsilon)
    fit.valid = 1;
  else
    fit = Fit{};
  return fit;
}

void PlaceViewerZoomRect(Fit& fit, const ClientRect& c, float nw, float nh, std::optional<Anchor> anchor) {
  if (!fit.valid) return;
  if (c.right - c.left <= 0 || c.bottom - c.top <= 0 || nw <= 0 || nh <= 0) {
    fit = Fit{};
    return;
  }
  ViewRect& r = fit.rect;
  const float ow = r.Width(), oh = r.Height();
  float left, top;
  if (anchor) {
    // Keeps the anchor's fraction across the picture. Example: left 0, width 100, anchor 50, new
    // width 200 gives left = 50 - 200*50/100 = -50.
    left = anchor->x - nw * (anchor->x - r.left) / ow;
    top = anchor->y - nh * (anchor->y - r.top) / oh;
  } else {
    left = r.left - (nw - ow) * 0.5f;
    top = r.top - (nh - oh) * 0.5f;
  }
  float right = left + nw, bottom = top + nh;
  PlaceAxis(left, right, nw, c.left, c.right);
  PlaceAxis(top, bottom, nh, c.top, c.bottom);
  if (right - left < kEpsilon || bottom - top < kEpsilon) {
    fit = Fit{};
    return;
  }
  r = {left, top, right, bottom};
}

ClientRect ViewerClient(const TqViewerRec& viewer) {
  // Follows the size given to the last OnViewerResize.
  return {0, 0, viewer.paintBitmap.width(), viewer.paintBitmap.height()};
}

void NotifyViewer(TqViewerRec& viewer, int32_t event, intptr_t param) {
  if (viewer.notifyProc) viewer.notifyProc(&viewer, event, param, viewer.notifyUser);
}

void OnViewerResize(TqViewerRec& viewer, int32_t width, int32_t height) {
  {
    std::lock_guard lock(viewer.overlayLock);
    viewer.paintBitmap = QImage();
    // At least 1x1, so a zero-sized window still has an image.
    viewer.sceneBitmap = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    viewer.paintBitmap = viewer.sceneBitmap;
    const TqImageRec* frame = viewer.displayFrame.get();
    const Fit fit = FitViewerRect(ViewerClient(viewer), viewer.stretch, frame ? frame->width : 0,
                                  frame ? frame->height : 0);
    viewer.viewRect = fit.rect;
    viewer.viewValid = fit.valid;
    EndTransientState(viewer);
    RedrawViewer(viewer, true);
  }
  // Sent after the lock is released, so the callback may call back into the viewer.
  NotifyViewer(viewer, TQ_VIEWER_EVENT_LAYOUT, 0);
}

void OnViewerRedrawMessage(TqViewerRec& viewer) {
  // Cleared before the frame is read, so a frame published while this runs can ask for another
  // redraw.
  viewer.redrawPending.store(false);
  bool newLayout = false;
  {
    std::lock_guard lock(viewer.overlayLock);
    const TqImageRec* frame = viewer.displayFrame.get();
    const int32_t W = frame ? frame->width : 0, H = frame ? frame->height : 0;
    const bool sameSize = W == viewer.layoutWidth && H == viewer.layoutHeight;
    const ClientRect client = ViewerClient(viewer);
    // A square frame of unchanged size takes the unchanged path: a live
    // square picture keeps its flash, badge and drag.
    if (!sameSize && W == viewer.layoutHeight && H == viewer.layoutWidth && viewer.viewValid) {
      // Turned a quarter: the zoom turns with the frame.
      const Fit fitted = FitViewerRect(client, viewer.stretch, W, H);
      const ViewRect& old = viewer.viewRect;
      // The old height becomes the new width, never smaller than the fitted width nor above
      // kMaxZoom times the frame.
      const float nw = std::min(static_cast<float>(kMaxZoom) * W, std::max(fitted.rect.Width(), old.Height()));
      const float nh = std::min(static_cast<float>(kMaxZoom) * H, std::max(fitted.rect.Height(), old.Width()));
      const float cx = (old.left + old.right) * 0.5f, cy = (old.top + old.bottom) * 0.5f;
      Fit placed{{cx - nw * 0.5f, cy - nh * 0.5f, cx + nw * 0.5f, cy + nh * 0.5f}, 1};
      PlaceViewerZoomRect(placed, client, nw, nh, std::nullopt);
      viewer.viewRect = placed.rect;
      viewer.viewValid = placed.valid;
      EndTransientState(viewer);
    } else if (!sameSize) {
      const Fit fit = FitViewerRect(client, viewer.stretch, W, H);
      viewer.viewRect = fit.rect;
      viewer.viewValid = fit.valid;
      EndTransientState(viewer);
      // Only a plain size change reports a layout; a quarter turn does not send the event.
      newLayout = true;
    }
    RedrawViewer(viewer, true);
    // Recorded on every pass so that the next frame is compared with this one.
    viewer.layoutWidth = W;
    viewer.layoutHeight = H;
  }
  if (newLayout) NotifyViewer(viewer, TQ_VIEWER_EVENT_LAYOUT, 0);
}

void ApplyViewerZoom(TqViewerRec& viewer, float newWidth, float newHeight, std::optional<Anchor> anchor) {
  Fit placed{viewer.viewRect, viewer.viewValid};
  PlaceViewerZoomRect(placed, ViewerClient(viewer), newWidth, newHeight, anchor);
  viewer.viewRect = placed.rect;
  viewer.viewValid = placed.valid;
  viewer.zoomBadgeOn = 1;
  ResetViewerRoiEdit(viewer);
  if (viewer.widget) viewer.widget->RefreshCursor();
  RedrawViewer(viewer, true);
  // Starts the 1000 ms zoom-badge timer.
  if (viewer.widget) viewer.widget->StartTimer(kTimerZoomBadge, 1000);
}

}  // namespace tq::display
