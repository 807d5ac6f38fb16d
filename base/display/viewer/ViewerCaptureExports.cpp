// Viewer exports that make images from what the viewer shows.
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerCapture.h"

using tq::Gate;
using tq::display::ViewerThread;
using tq::display::WithViewer;

extern "C" {

// Gate checks the handle and out pointer first; any thread may call, since the work only copies
// under overlayLock.
TQAPI TqResult TqCreatePureImageFromViewer(TqViewer viewer, TqImage* image) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(image), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::CopyDisplayedFrame(v, image); });
}

// Same checks as the plain copy; the copy has overlay corners drawn on it.
TQAPI TqResult TqCreateImageFromViewer(TqViewer viewer, TqImage* image) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(image), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::CopyDisplayedFrameMarked(v, image); });
}

// Only flags 0 to 3 (the flash and sound bits) pass; the images array must hold TQ_MAX_REGIONS
// slots, since that is the capacity passed on.
TQAPI TqResult TqCreateImageFromViewerEx(TqViewer viewer, uint32_t flags, TqImage* images, int32_t* count) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(flags <= 3).Out(images).Out(count), ViewerThread::kAny,
                    [&](TqViewerRec& v) {
                      return tq::display::CaptureFromViewer(v, flags, images, TQ_MAX_REGIONS, count);
                    });
}

}  // extern "C"
