/*
 * Turns the last written frame into the displayed one and keeps spare buffers for reuse between
 * writes. WriteViewerFrame copies the caller's image into the recycled sparePending buffer and
 * swaps it into pendingFrame under frameLock. PublishViewerFrame then composes into the recycled
 * spareDisplay and swaps the result into displayFrame under overlayLock, before posting one folded
 * redraw. Compose orients the picture, burns image watermarks, optionally runs the processing and
 * text watermarks, then turns the ROI ratio into pixels. ClearViewerFrames drops every frame,
 * buffer and overlay. The locks are always taken in the order frameLock, then overlayLock or
 * spareLock.
 */
#include "display/viewer/ViewerFrames.h"

#include <algorithm>

#include "Image/ops/PixelOps.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerOrientation.h"
#include "display/viewer/ViewerWidget.h"

namespace tq::display {
namespace {

// Ratios are in ten-thousandths of a side: 3333 × 640 = 2,133,120, and 213.312 + 0.5 truncates to
// 213.
int32_t RoundRatio(int64_t ratioTimesSide) { return static_cast<int32_t>(static_cast<double>(ratioTimesSide) / 10000 + 0.5); }

// Steps 1 (orientation), 2 (image marks) and 5 (ROI) are shared with the
// snapshot; `full` adds the processing and the text marks between them.
bool Compose(TqViewerRec& viewer, bool full, OwnedImage target, ComposedFrame* out) {
  // Both callers return before this point when pendingFrame is null, so the dereference always has
  // a frame.
  TqImageRec& pending = *viewer.pendingFrame;
  const bool swap = DirectionSwapsSides(viewer.direction);
  // A side-swapping direction trades the sides, so a 640×480 pending frame gives a 480×640 frame.
  const int32_t W = swap ? pending.height : pending.width, H = swap ? pending.width : pending.height;
  // The handed-in buffer is reused only when its size and type match exactly; otherwise a new
  // record is made, and a failure to make it returns false.
  if (!target || target->width != W || target->height != H || target->type != pending.type) {
    TqImageRec* made = nullptr;
    if (CreateImageRecord(W, H, pending.type, pending.xDpi, pending.yDpi, &made)) return false;
    target.reset(made);
  }
  TqImageRec& frame = *target;
  frame.roi = WholeRoi(W, H);
  frame.xDpi = pending.xDpi;
  frame.yDpi = pending.yDpi;
  // The ROI of the caller's image was already cut out when the frame was written, so the steps
  // below read the whole pending picture.
  pending.roi = WholeRoi(pending.width, pending.height);
  // When the orientation is a plain copy and no image mark comes before the
  // processing, the first processing step reads the pending frame itself and
  // writes the new frame, saving a pass over the picture.
  const bool imageMarks = std::any_of(viewer.watermarks.begin(), viewer.watermarks.end(),
                                      [](const auto& mark) { return mark->info.type == TQ_WATERMARK_IMAGE; });
  TqImageRec* input = &frame;
  if (full && viewer.direction == TQ_VIEWER_DIRECTION_NORMAL && !imageMarks)
    input = &pending;
  else if (OrientImage(viewer.direction, &pending, &frame))
    return false;
  BurnImageWatermarks(viewer.watermarks, frame);
  if (full) {
    // Each step writes the frame (in place once the frame holds the picture).
    const auto step = [&](auto operation) {
      // A failing step leaves input where it was, so the next step reads the same source; if
      // InvertImage fails while input is the pending frame, DenoiseImage still reads the pending
      // frame.
      if (operation(input, &frame) == TQ_OK) input = &frame;
    };
    if (viewer.reverse) step(InvertImage);
    if (viewer.denoise) step(DenoiseImage);
    if (viewer.clearBkgnd) step(ClearImageBackground);
    if (viewer.colorMode == TQ_VIEWER_COLOR_GRAY) step(ConvertImageToGray);
    if (viewer.colorMode == TQ_VIEWER_COLOR_BLACK_WHITE)
      step([](TqImageRec* source, TqImageRec* target) { return BinarizeImage(source, target, nullptr); });
    // If no step succeeded and input still points at the pending frame, the picture is copied over
    // as is.
    if (input != &frame && CopyImageROI(input, &frame)) return false;
    BurnTextWatermarks(viewer.watermarks, frame);
  }

  // Cleared first, so an unset ROI or a failed ApplyImageROI reports no ROI.
  out->roiSet = 0;
  out->roi = ImageROI{0, 0, 0, 0};
  if (viewer.roiSet) {
    const RoiRatio& r = viewer.roiRatio;
    const ImageROI roi{RoundRatio(int64_t{r.left} * W), RoundRatio(int64_t{r.top} * H), RoundRatio(int64_t{r.right} * W),
                       RoundRatio(int64_t{r.bottom} * H)};
    if (ApplyImageROI(&roi, &frame) == TQ_OK) {
      out->roiSet = 1;
      out->roi = roi;
      // The frame's own ROI goes back to whole, so the ROI travels only in out->roi.
      frame.roi = WholeRoi(W, H);
    }
  }
  out->frame = std::move(target);
  return true;
}

}  // namespace

bool ComposeViewerFrame(TqViewerRec& viewer, ComposedFrame* out) {
  if (!viewer.pendingFrame) return false;
  // spareDisplay is moved in as the target and stays empty until PublishViewerFrame hands the
  // previous display frame back.
  return Compose(viewer, true, std::move(viewer.spareDisplay), out);
}

bool SnapshotViewerFrame(TqViewerRec& viewer, ComposedFrame* out) {
  if (!viewer.pendingFrame) return false;
  // The snapshot always composes into a new record and leaves spareDisplay alone.
  return Compose(viewer, false, nullptr, out);
}

void PostViewerRedraw(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  // exchange(true) returns the earlier value, so while a redraw is flagged as pending, later calls
  // post nothing.
  if (!viewer.widget || viewer.redrawPending.exchange(true)) return;
  viewer.widget->PostMessage(kViewerRedraw);
}

void PublishViewerFrame(TqViewerRec& viewer) {
  ComposedFrame composed;
  if (!ComposeViewerFrame(viewer, &composed)) return;
  OwnedImage previous;
  {
    std::lock_guard lock(viewer.overlayLock);
    previous = std::move(viewer.displayFrame);
    viewer.displayFrame = std::move(composed.frame);
    viewer.displayRoiSet = composed.roiSet;
    viewer.displayRoi = composed.roi;
    // frameChanged is set on a size change or an ROI change, and only then are the overlays
    // dropped.
    if (viewer.frameChanged) {
      viewer.overlays.clear();
      viewer.overlaysCleared = 1;
      viewer.frameChanged = 0;
    }
  }
  // No reader holds the old frame once it left under overlayLock: it is
  // kept for the next compose.
  viewer.spareDisplay = std::move(previous);
  // Called after the locked block, since PostViewerRedraw takes overlayLock itself.
  PostViewerRedraw(viewer);
}

TqResult WriteViewerFrame(TqViewerRec& viewer, const TqImageRec& image) {
  OwnedImage copy;
  {
    std::lock_guard lock(viewer.spareLock);
    // The spare is taken under spareLock only, and the copy below runs without frameLock.
    copy = std::move(viewer.sparePending);
  }
  // A failed copy returns before pendingFrame or any flag changes.
  if (TqResult r = CopyRoiAsColour(image, &copy)) return r;
  std::lock_guard lock(viewer.frameLock);
  // The first write, with no pending frame, never sets frameChanged; only a change of size does.
  if (viewer.pendingFrame &&
      (viewer.pendingFrame->width != copy->width || viewer.pendingFrame->height != copy->height))
    viewer.frameChanged = 1;
  // The old pending frame lands in copy and becomes the next spare.
  std::swap(viewer.pendingFrame, copy);
  PublishViewerFrame(viewer);
  std::lock_guard spare(viewer.spareLock);
  viewer.sparePending = std::move(copy);
  return TQ_OK;
}

void ResetViewerRoiEdit(TqViewerRec& viewer) {
  if (viewer.mouseMode == kMouseNone) return;
  viewer.editRectOn = 0;
  viewer.editRect = ViewRect{};
  viewer.mouseMode = kMouseNone;
  viewer.lastMouseX = viewer.lastMouseY = -1;
}

void ClearViewerFrames(TqViewerRec& viewer) {
  // frameLock is held throughout, and overlayLock is nested inside it, in the same order
  // PublishViewerFrame uses.
  std::lock_guard frame(viewer.frameLock);
  {
    std::lock_guard overlay(viewer.overlayLock);
    viewer.overlays.clear();
    viewer.overlaysCleared = 1;
    viewer.frameChanged = 0;
    ResetViewerRoiEdit(viewer);
    viewer.displayRoiSet = 0;
    viewer.displayRoi = ImageROI{0, 0, 0, 0};
    viewer.displayFrame.reset();
  }
  // Posted once overlayLock is released, since PostViewerRedraw takes that lock.
  PostViewerRedraw(viewer);
  viewer.pendingFrame.reset();
  // Nothing to show: the reusable buffers go too.
  viewer.spareDisplay.reset();
  std::lock_guard spare(viewer.spareLock);
  viewer.sparePending.reset();
}

}  // namespace tq::display
