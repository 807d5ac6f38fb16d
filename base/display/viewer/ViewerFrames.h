#pragma once
// The frame pipeline: from the last written frame to the displayed one.
// Composing runs on the thread that writes the frame or changes a setting,
// under frameLock; only the swap takes overlayLock, so the window thread,
// which paints under overlayLock, never waits for a compose.
#include "display/OwnedImages.h"
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

struct ComposedFrame {
  OwnedImage frame;  // ROI whole
  int32_t roiSet = 0;
  ImageROI roi{0, 0, 0, 0};
};

// The displayed frame from pendingFrame: orientation, image watermarks,
// processing, text watermarks, then the ROI rectangle. False when there is
// no pending frame or the oriented image cannot be made. Caller holds
// frameLock.
bool ComposeViewerFrame(TqViewerRec& viewer, ComposedFrame* out);
// What the detection workers look at: orientation, image watermarks and the
// ROI only. Caller holds frameLock.
bool SnapshotViewerFrame(TqViewerRec& viewer, ComposedFrame* out);
// Composes and swaps the result in, then asks the window to repaint. Does
// nothing without a pending frame. Caller holds frameLock.
void PublishViewerFrame(TqViewerRec& viewer);

// Asks the window to lay out and repaint; while one such request is on its
// way, further ones fold into it. Any thread.
void PostViewerRedraw(TqViewerRec& viewer);

// TqWriteImageToViewer: copy the image's ROI (outside the locks), make it the
// pending frame and publish it.
TqResult WriteViewerFrame(TqViewerRec& viewer, const TqImageRec& image);
// TqClearViewerImage.
void ClearViewerFrames(TqViewerRec& viewer);

// Abandons a mouse drag in progress. Caller holds overlayLock.
void ResetViewerRoiEdit(TqViewerRec& viewer);

}  // namespace tq::display
