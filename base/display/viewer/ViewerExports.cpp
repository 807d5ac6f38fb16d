// Viewer exports: making and ending a viewer, its window and layers, and
// writing, clearing and querying frames.
#include "display/WindowHandles.h"
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerLifecycle.h"
#include "display/viewer/ViewerWidget.h"

using tq::Gate;
using tq::display::ViewerThread;
using tq::display::WithViewer;

namespace {

bool RectValid(const TqRect* rect) { return rect && rect->left < rect->right && rect->top < rect->bottom; }

// A layer setter: the old layer goes first, then the copy is made.
template <typename Owned, typename Source>
TqResult ReplaceLayer(TqViewerRec& viewer, Owned TqViewerRec::*layer, const Source* source) {
  (viewer.*layer).reset();
  const TqResult result = tq::display::CopyImageRoi(source, &(viewer.*layer));
  tq::display::RepaintViewer(viewer);
  return result;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateViewer(TqWnd parent, ViewerNotifyProc notify, void* user, TqViewer* viewer) {
  if (TqResult r = Gate().Out(viewer)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (TqResult r = tq::display::WindowMakingThread()) return r;
    return tq::display::CreateViewer(parent, notify, user, viewer);
  });
}

TQAPI TqResult TqDestroyViewer(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DestroyViewer(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetViewerHWND(TqViewer viewer, TqWnd* window) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(window), ViewerThread::kAny, [&](TqViewerRec& v) {
    std::lock_guard lock(v.overlayLock);
    *window = tq::display::HandleOf(v.widget);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerVisible(TqViewer viewer, int32_t visible) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kAny, [&](TqViewerRec& v) {
    tq::display::SetViewerVisible(v, visible != 0);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerPosition(TqViewer viewer, const TqRect* rect) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(RectValid(rect)), ViewerThread::kWindow, [&](TqViewerRec& v) {
    tq::display::MoveViewer(v, *rect);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerBkColor(TqViewer viewer, uint32_t color) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [&](TqViewerRec& v) {
    v.backColor = color;
    tq::display::RepaintViewer(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerBkImage(TqViewer viewer, TqImage image) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return ReplaceLayer(v, &TqViewerRec::backImage, image); });
}

TQAPI TqResult TqSetViewerStretching(TqViewer viewer, int32_t stretch) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [&](TqViewerRec& v) {
    tq::display::SetViewerStretch(v, stretch);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerFrImage(TqViewer viewer, TqAlphaImage image) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return ReplaceLayer(v, &TqViewerRec::foreImage, image); });
}

TQAPI TqResult TqSetViewerFrIcon(TqViewer viewer, TqAlphaImage icon) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return ReplaceLayer(v, &TqViewerRec::foreIcon, icon); });
}

TQAPI TqResult TqSetViewerFrText(TqViewer viewer, const wchar_t* text) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [&](TqViewerRec& v) {
    v.foreText = text ? text : L"";
    tq::display::RepaintViewer(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqWriteImageToViewer(TqViewer viewer, TqImage image) {
  return WithViewer(viewer, Gate().Handle(viewer).In(image), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::WriteViewerFrame(v, *image); });
}

TQAPI TqResult TqClearViewerImage(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kAny, [](TqViewerRec& v) {
    tq::display::ClearViewerFrames(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetImageOfViewer(TqViewer viewer, int32_t* width, int32_t* height, int32_t* type) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kAny, [&](TqViewerRec& v) {
    std::lock_guard lock(v.overlayLock);
    const TqImageRec* frame = v.displayFrame.get();
    if (!frame) return TQ_E_NOT_READY;
    if (width) *width = frame->width;
    if (height) *height = frame->height;
    if (type) *type = frame->type;
    return TQ_OK;
  });
}

}  // extern "C"
