#pragma once
// Images made from what the viewer shows: a plain copy, a copy with the
// detected regions' corners marked, and the capture proper (the ROI, or one
// straightened image per detected document, with flash and shutter sound).
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

// Deep copy of the displayed frame. 17: no frame.
TqResult CopyDisplayedFrame(TqViewerRec& viewer, TqImageRec** out);
// The same with the corners of every overlay region marked in green.
TqResult CopyDisplayedFrameMarked(TqViewerRec& viewer, TqImageRec** out);

// Flags of a capture.
inline constexpr uint32_t kCaptureFlash = 1;
inline constexpr uint32_t kCaptureSound = 2;

// TqCreateImageFromViewerEx: fills at most `capacity` slots from the first
// and counts only images that were made. 17: no frame (no flash, no sound).
TqResult CaptureFromViewer(TqViewerRec& viewer, uint32_t flags, TqImageRec** images, int32_t capacity,
                           int32_t* count);

}  // namespace tq::display
