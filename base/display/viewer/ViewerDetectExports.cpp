// Viewer exports that start and stop the detection and move-track workers.
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerWorkers.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/common/ManagerHandles.h"
#include "recognition/face/FaceManager.h"

using tq::Gate;
using tq::display::DetectKind;
using tq::display::DetectRequest;
using tq::display::ViewerThread;
using tq::display::WithViewer;

namespace {

// ManagerOf resolves the handle with the global barcode manager as candidate; the null result is
// turned into an argument error by EnableBarcode.
tq::CBarcodeMgrImplBase* BarcodeMgr(TqBarcodeMgr handle) {
  return tq::ManagerOf<tq::CBarcodeMgrImplBase>(handle, {&tq::BarcodeManager()});
}

tq::CFaceMgrImplBase* FaceMgr(TqFaceMgr handle) {
  return tq::ManagerOf<tq::CFaceMgrImplBase>(handle, {&tq::FaceManager()});
}

// Detection is switched on the viewer's window thread only; the request is moved into
// EnableViewerDetect.
TqResult Enable(TqViewer viewer, TqResult checks, DetectRequest request) {
  return WithViewer(viewer, checks, ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return tq::display::EnableViewerDetect(v, std::move(request)); });
}

// Earlier checks come first, so a bad viewer or manager handle never reaches the manager lookup;
// Guarded turns exceptions into result codes.
TqResult EnableBarcode(TqViewer viewer, TqBarcodeMgr mgr, TqResult checks, DetectRequest request) {
  if (checks) return checks;
  return tq::Guarded([&] {
    request.barcodeMgr = BarcodeMgr(mgr);
    // The Arg check rejects a handle that resolved to no manager before the viewer is looked up.
    return Enable(viewer, Gate().Arg(request.barcodeMgr != nullptr), std::move(request));
  });
}

TqResult EnableFace(TqViewer viewer, TqFaceMgr mgr, TqResult checks, DetectRequest request) {
  if (checks) return checks;
  return tq::Guarded([&] {
    request.faceMgr = FaceMgr(mgr);
    return Enable(viewer, Gate().Arg(request.faceMgr != nullptr), std::move(request));
  });
}

// All argument checks run here, so EnableFace below is given TQ_OK as its checks.
TqResult EnablePairedFace(TqViewer viewer, TqViewer second, TqFaceMgr mgr, int32_t show,
                          ViewerFaceFeatureExProc proc, void* user, DetectKind kind) {
  if (TqResult r = Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr)) return r;
  return tq::Guarded([&]() -> TqResult {
    DetectRequest request{.kind = kind};
    request.show = show;
    request.faceFeatureExProc = proc;
    request.user = user;
    // The second viewer is optional; a given one must still be live, else TQ_E_NULL_HANDLE before
    // any detection state changes.
    if (second) {
      request.second = tq::display::LiveViewers().Find(second);
      if (!request.second) return TQ_E_NULL_HANDLE;
    }
    return EnableFace(viewer, mgr, TQ_OK, std::move(request));
  });
}

}  // namespace

extern "C" {

// Move tracking needs a callback and, like detection, the window thread.
TQAPI TqResult TqEnableViewerMoveTrack(TqViewer viewer, ViewerMoveTrackProc proc, void* user) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(proc != nullptr), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return tq::display::EnableViewerMoveTrack(v, proc, user); });
}

// Disabling when tracking is off still returns TQ_OK.
TQAPI TqResult TqDisableViewerMoveTrack(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DisableViewerMoveTrack(v);
    return TQ_OK;
  });
}

// Object kinds need no manager, only the viewer handle check.
TQAPI TqResult TqEnableViewerObjectDetect(TqViewer viewer) {
  return Enable(viewer, Gate().Handle(viewer), DetectRequest{.kind = DetectKind::kObject});
}

TQAPI TqResult TqEnableViewerMultiObjectDetect(TqViewer viewer) {
  return Enable(viewer, Gate().Handle(viewer), DetectRequest{.kind = DetectKind::kMultiObject});
}

// The kind is set here; the manager is filled in by EnableBarcode after its lookup.
TQAPI TqResult TqEnableViewerBarcodeDetect(TqViewer viewer, TqBarcodeMgr mgr) {
  return EnableBarcode(viewer, mgr, Gate().Handle(viewer).Handle(mgr), DetectRequest{.kind = DetectKind::kBarcode});
}

// Plain face kinds report nothing through callbacks, only overlays.
TQAPI TqResult TqEnableViewerFaceDetect(TqViewer viewer, TqFaceMgr mgr) {
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr), DetectRequest{.kind = DetectKind::kFace});
}

TQAPI TqResult TqEnableViewerMultiFaceDetect(TqViewer viewer, TqFaceMgr mgr) {
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr), DetectRequest{.kind = DetectKind::kMultiFace});
}

// showRegions travels as request.show; EnableViewerDetect stores it only for the info kind.
TQAPI TqResult TqEnableViewerGetBarcodeInfoDetect(TqViewer viewer, TqBarcodeMgr mgr, int32_t showRegions,
                                                  ViewerBarcodeInfoProc proc, void* user) {
  if (TqResult r = Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr)) return r;
  return tq::Guarded([&] {
    DetectRequest request{.kind = DetectKind::kBarcodeInfo};
    request.show = showRegions;
    request.barcodeInfoProc = proc;
    request.user = user;
    return EnableBarcode(viewer, mgr, TQ_OK, std::move(request));
  });
}

// showBoxes decides whether face boxes are drawn; results go to proc either way.
TQAPI TqResult TqEnableViewerGetFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                  ViewerFaceFeatureProc proc, void* user) {
  if (TqResult r = Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr)) return r;
  return tq::Guarded([&] {
    DetectRequest request{.kind = DetectKind::kFaceFeature};
    request.show = showBoxes;
    request.faceFeatureProc = proc;
    request.user = user;
    return EnableFace(viewer, mgr, TQ_OK, std::move(request));
  });
}

// Same as the single-face feature export except for the kind.
TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                       ViewerFaceFeatureProc proc, void* user) {
  if (TqResult r = Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr)) return r;
  return tq::Guarded([&] {
    DetectRequest request{.kind = DetectKind::kMultiFaceFeature};
    request.show = showBoxes;
    request.faceFeatureProc = proc;
    request.user = user;
    return EnableFace(viewer, mgr, TQ_OK, std::move(request));
  });
}

// The paired kind reports through the Ex callback and may also draw boxes on the second viewer.
TQAPI TqResult TqEnableViewerGetFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                    int32_t showBoxes, ViewerFaceFeatureExProc proc, void* user) {
  return EnablePairedFace(viewer, second, mgr, showBoxes, proc, user, DetectKind::kFaceFeatureEx);
}

TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                         int32_t showBoxes, ViewerFaceFeatureExProc proc,
                                                         void* user) {
  return EnablePairedFace(viewer, second, mgr, showBoxes, proc, user, DetectKind::kMultiFaceFeatureEx);
}

// Blocks until the worker thread has finished its pass and joined.
TQAPI TqResult TqDisableViewerDetect(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DisableViewerDetect(v);
    return TQ_OK;
  });
}

}  // extern "C"
