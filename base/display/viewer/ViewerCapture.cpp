/*
 * Makes images from the frame a viewer shows, each step reading the frame under overlayLock. The
 * plain and marked copies clone the frame, and the marked one has DrawMarks paint the overlay
 * corners onto the clone. CaptureFromViewer takes the ROI crop or a clone under the lock, shifts a
 * copy of the overlays into that image's coordinates, then cuts one straightened image per region
 * outside the lock. Flash and sound follow only a successful capture; StartFlash sets the flag and
 * asks the widget for the flash timer and a redraw.
 */
#include "display/viewer/ViewerCapture.h"

#include <QPainter>
#include <QPen>

#include "Image/analysis/CropDeskew.h"
#include "Image/analysis/RegionGeometry.h"
#include "Image/ops/PixelOps.h"
#include "display/viewer/ShutterSound.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerPainter.h"
#include "display/viewer/ViewerWidget.h"
#include "platform/Bitmap.h"
#include "platform/PaintView.h"

namespace tq::display {
namespace {

constexpr int kFlashMs = 100;

// Empty region lists leave the copy untouched, so the marked copy equals the plain one.
void DrawMarks(TqImageRec& image, const std::vector<TqRegionPos>& regions) {
  if (regions.empty()) return;
  QImage canvas =
      platform::PaintView(image.bits, image.width, image.height, image.widthStep, BitCountOfType(image.type));
  QPainter painter(&canvas);
  // Maps y to height − y, so row 0 of the region coordinates lands at the canvas's bottom edge.
  painter.setTransform(QTransform(1, 0, 0, -1, 0, image.height));
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(0, 255, 0), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  for (const TqRegionPos& region : regions) {
    QPoint corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = QPoint(region.points[i].x, region.points[i].y);
    DrawRegionCorners(painter, corners);
  }
}

void StartFlash(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  viewer.flashOn = 1;
  // Without a widget the flag is still set, but no timer or redraw is asked for.
  if (!viewer.widget) return;
  // StartTimer carries the request to the window thread; the timer itself
  // always lives there.
  viewer.widget->StartTimer(kTimerFlash, kFlashMs);
  PostViewerRedraw(viewer);
}

}  // namespace

TqResult CopyDisplayedFrame(TqViewerRec& viewer, TqImageRec** out) {
  std::lock_guard lock(viewer.overlayLock);
  // No frame yet gives TQ_E_NOT_READY (17).
  if (!viewer.displayFrame) return TQ_E_NOT_READY;
  return CloneImageRecord(*viewer.displayFrame, out);
}

TqResult CopyDisplayedFrameMarked(TqViewerRec& viewer, TqImageRec** out) {
  std::lock_guard lock(viewer.overlayLock);
  if (!viewer.displayFrame) return TQ_E_NOT_READY;
  TqImageRec* copy = nullptr;
  if (TqResult r = CloneImageRecord(*viewer.displayFrame, &copy)) return r;
  DrawMarks(*copy, viewer.overlays);
  *out = copy;
  return TQ_OK;
}

TqResult CaptureFromViewer(TqViewerRec& viewer, uint32_t flags, TqImageRec** images, int32_t capacity,
                           int32_t* count) {
  // Regions are copied under the lock so the cuts below use a stable list after the lock is
  // released.
  std::vector<TqRegionPos> regions;
  OwnedImage source;
  {
    std::lock_guard lock(viewer.overlayLock);
    TqImageRec* frame = viewer.displayFrame.get();
    if (!frame) return TQ_E_NOT_READY;
    regions = viewer.overlays;
    TqImageRec* made = nullptr;
    TqResult result;
    if (viewer.displayRoiSet) {
      const ImageROI roi = viewer.displayRoi;
      // The crop size comes from the ROI: left 100 and right 400 give a width of 300.
      result = CreateImageRecord(roi.right - roi.left, roi.bottom - roi.top, TQ_IMAGE_COLOR, frame->xDpi, frame->yDpi,
                                 &made);
      if (result == TQ_OK) {
        // ApplyImageROI changes the shared frame's roi, so it is saved and put back before the
        // lock is released.
        const ImageROI whole = frame->roi;
        result = ApplyImageROI(&roi, frame);
        if (result == TQ_OK) result = CopyImageROI(frame, made);
        frame->roi = whole;
        // On failure the half-made crop is freed here, and the error returns below.
        if (result) DeleteImageRecord(made);
      }
      for (TqRegionPos& region : regions)
        for (auto& point : region.points) {
          // Shifts points into the crop's coordinates: x 150 with roi.left 100 becomes 50.
          point.x -= roi.left;
          point.y -= roi.top;
        }
    } else {
      result = CloneImageRecord(*frame, &made);
    }
    if (result) return result;
    source.reset(made);
  }

  int32_t made = 0;
  if (regions.empty()) {
    // With no regions the whole ROI or frame is the single result, and ownership passes to the
    // caller.
    images[made++] = source.release();
  } else {
    for (const TqRegionPos& region : regions) {
      // Stops at capacity; later regions are not cut.
      if (made >= capacity) break;
      TqRegionInfo info{};
      // Regions whose info cannot be computed are skipped rather than failing the capture.
      if (ComputeRegionInfo(&region, &info)) continue;  // degenerate
      TqImageRec* cut = nullptr;
      if (CreateImageRecord(info.width, info.height, TQ_IMAGE_COLOR, source->xDpi, source->yDpi, &cut)) continue;
      // A failed cut frees its image and moves on, so count can be smaller than the region list.
      if (CropDeskewRegion(source.get(), cut, &region)) {
        DeleteImageRecord(cut);
        continue;
      }
      images[made++] = cut;
    }
  }
  *count = made;
  // Flash and sound come after the images are made, and only on this success path.
  if (flags & kCaptureFlash) StartFlash(viewer);
  if (flags & kCaptureSound) PlayShutterSound();
  return TQ_OK;
}

}  // namespace tq::display
