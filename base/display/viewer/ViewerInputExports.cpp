// Viewer exports of the user's side: ROI, status, zoom, full screen, the
// periodic timer and drag-out.
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerInput.h"
#include "display/viewer/ViewerWidget.h"

using tq::Gate;
using tq::display::ViewerThread;
using tq::display::WithViewer;
using tq::display::ZoomOp;

namespace {

bool StillLive(TqViewer viewer) { return tq::display::LiveViewers().Find(viewer) != nullptr; }

TqResult Zoom(TqViewer viewer, TqResult checks, ZoomOp op, int32_t ratio = 0) {
  return WithViewer(viewer, checks, ViewerThread::kWindow, [&](TqViewerRec& v) {
    tq::display::ZoomViewer(v, op, ratio, std::nullopt);
    return TQ_OK;
  });
}

// Full screen may be asked from any thread; the window changes on its own
// thread, and a caller on another one waits until it has. The window is
// given the work while overlayLock keeps it from going; the wait comes after
// the lock is let go, since the window thread may need the lock to finish.
template <typename Change>
TqResult OnWindowThread(TqViewer viewer, Change change) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kAny, [&](TqViewerRec& v) -> TqResult {
    if (QThread::currentThread() == v.ownerThread) {
      change(v);
      return TQ_OK;
    }
    // Written by the window thread before the completion is signalled.
    auto result = std::make_shared<TqResult>(TQ_OK);
    tq::display::PendingCall pending;
    {
      std::lock_guard lock(v.overlayLock);
      if (!v.widget) return StillLive(viewer) ? TQ_OK : TQ_E_NULL_HANDLE;
      pending = v.widget->Queue([&v, viewer, change, result] {
        if (StillLive(viewer))
          change(v);
        else
          *result = TQ_E_NULL_HANDLE;
      });
    }
    // Dropped: the window went first, with the viewer or with its parent.
    if (!pending.Wait()) return StillLive(viewer) ? TQ_OK : TQ_E_NULL_HANDLE;
    return *result;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqSetViewerROIRatio(TqViewer viewer, const RoiRatio* ratio) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(!ratio || tq::display::RoiRatioValid(*ratio)),
                    ViewerThread::kWindow, [&](TqViewerRec& v) {
                      tq::display::SetViewerRoiRatio(v, ratio);
                      return TQ_OK;
                    });
}

TQAPI TqResult TqGetViewerROIRatio(TqViewer viewer, RoiRatio* ratio) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(ratio), ViewerThread::kWindow, [&](TqViewerRec& v) {
    std::lock_guard lock(v.frameLock);
    if (!v.roiSet) return TQ_E_NOT_READY;
    *ratio = v.roiRatio;
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerStatus(TqViewer viewer, int32_t status) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(status == 0 || status == 1), ViewerThread::kWindow,
                    [&](TqViewerRec& v) {
                      tq::display::SetViewerStatus(v, status);
                      return TQ_OK;
                    });
}

TQAPI TqResult TqGetViewerStatus(TqViewer viewer, int32_t* status) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(status), ViewerThread::kWindow, [&](TqViewerRec& v) {
    *status = v.status;
    return TQ_OK;
  });
}

TQAPI TqResult TqSetViewerOriginal(TqViewer viewer) { return Zoom(viewer, Gate().Handle(viewer), ZoomOp::kOriginal); }
TQAPI TqResult TqSetViewerZoomIn(TqViewer viewer) { return Zoom(viewer, Gate().Handle(viewer), ZoomOp::kIn); }
TQAPI TqResult TqSetViewerZoomOut(TqViewer viewer) { return Zoom(viewer, Gate().Handle(viewer), ZoomOp::kOut); }
TQAPI TqResult TqSetViewerZoomRatio(TqViewer viewer, int32_t ratio) {
  return Zoom(viewer, Gate().Handle(viewer).Arg(ratio >= 0 && ratio <= 10000), ZoomOp::kRatio, ratio);
}

TQAPI TqResult TqEnableViewerFullScreen(TqViewer viewer) {
  return OnWindowThread(viewer, [](TqViewerRec& v) { tq::display::EnterViewerFullScreen(v); });
}

TQAPI TqResult TqDisableViewerFullScreen(TqViewer viewer) {
  return OnWindowThread(viewer, [](TqViewerRec& v) { tq::display::LeaveViewerFullScreen(v); });
}

TQAPI TqResult TqIsViewerFullScreen(TqViewer viewer, int32_t* fullScreen) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(fullScreen), ViewerThread::kAny, [&](TqViewerRec& v) {
    std::lock_guard lock(v.overlayLock);
    *fullScreen = v.fullScreen;
    return TQ_OK;
  });
}

TQAPI TqResult TqEnableViewerTimer(TqViewer viewer, int32_t intervalMs, ViewerTimerProc proc, void* user) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(intervalMs > 0 && proc != nullptr), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return tq::display::EnableViewerTimer(v, intervalMs, proc, user); });
}

TQAPI TqResult TqDisableViewerTimer(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DisableViewerTimer(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqEnableViewerDragFiles(TqViewer viewer, ViewerDragFilesProc proc, void* user) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(proc != nullptr), ViewerThread::kWindow, [&](TqViewerRec& v) {
    if (v.input.dragFilesOn) return TQ_E_BUSY;
    v.input.dragFilesProc = proc;
    v.input.dragFilesUser = user;
    v.input.dragFilesOn = 1;
    if (v.widget) v.widget->RefreshCursor();  // the open hand everywhere from now on
    return TQ_OK;
  });
}

TQAPI TqResult TqDisableViewerDragFiles(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    v.input.dragFilesOn = 0;
    v.input.dragFilesProc = nullptr;
    v.input.dragFilesUser = nullptr;
    if (v.widget) v.widget->RefreshCursor();
    return TQ_OK;
  });
}

}  // extern "C"
