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

tq::CBarcodeMgrImplBase* BarcodeMgr(TqBarcodeMgr handle) {
  return tq::ManagerOf<tq::CBarcodeMgrImplBase>(handle, {&tq::BarcodeManager()});
}

tq::CFaceMgrImplBase* FaceMgr(TqFaceMgr handle) {
  return tq::ManagerOf<tq::CFaceMgrImplBase>(handle, {&tq::FaceManager()});
}

DetectRequest Request(DetectKind kind) {
  DetectRequest request;
  request.kind = kind;
  return request;
}

TqResult Enable(TqViewer viewer, TqResult checks, DetectRequest request) {
  return WithViewer(viewer, checks, ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return tq::display::EnableViewerDetect(v, std::move(request)); });
}

TqResult EnableBarcode(TqViewer viewer, TqBarcodeMgr mgr, TqResult checks, DetectRequest request) {
  request.barcodeMgr = BarcodeMgr(mgr);
  return Enable(viewer, checks ? checks : Gate().Arg(request.barcodeMgr != nullptr), std::move(request));
}

TqResult EnableFace(TqViewer viewer, TqFaceMgr mgr, TqResult checks, DetectRequest request) {
  request.faceMgr = FaceMgr(mgr);
  return Enable(viewer, checks ? checks : Gate().Arg(request.faceMgr != nullptr), std::move(request));
}

TqResult EnablePairedFace(TqViewer viewer, TqViewer second, TqFaceMgr mgr, int32_t show,
                          ViewerFaceFeatureExProc proc, void* user, DetectKind kind) {
  DetectRequest request = Request(kind);
  request.show = show;
  request.faceFeatureExProc = proc;
  request.user = user;
  const TqResult checks = Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr);
  if (!checks && second) {
    request.second = tq::display::LiveViewers().Find(second);
    if (!request.second) return TQ_E_NULL_HANDLE;
  }
  return EnableFace(viewer, mgr, checks, std::move(request));
}

}  // namespace

extern "C" {

TQAPI TqResult TqEnableViewerMoveTrack(TqViewer viewer, ViewerMoveTrackProc proc, void* user) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(proc != nullptr), ViewerThread::kWindow,
                    [&](TqViewerRec& v) { return tq::display::EnableViewerMoveTrack(v, proc, user); });
}

TQAPI TqResult TqDisableViewerMoveTrack(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DisableViewerMoveTrack(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqEnableViewerObjectDetect(TqViewer viewer) {
  return Enable(viewer, Gate().Handle(viewer), Request(DetectKind::kObject));
}

TQAPI TqResult TqEnableViewerMultiObjectDetect(TqViewer viewer) {
  return Enable(viewer, Gate().Handle(viewer), Request(DetectKind::kMultiObject));
}

TQAPI TqResult TqEnableViewerBarcodeDetect(TqViewer viewer, TqBarcodeMgr mgr) {
  return EnableBarcode(viewer, mgr, Gate().Handle(viewer).Handle(mgr), Request(DetectKind::kBarcode));
}

TQAPI TqResult TqEnableViewerFaceDetect(TqViewer viewer, TqFaceMgr mgr) {
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr), Request(DetectKind::kFace));
}

TQAPI TqResult TqEnableViewerMultiFaceDetect(TqViewer viewer, TqFaceMgr mgr) {
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr), Request(DetectKind::kMultiFace));
}

TQAPI TqResult TqEnableViewerGetBarcodeInfoDetect(TqViewer viewer, TqBarcodeMgr mgr, int32_t showRegions,
                                                  ViewerBarcodeInfoProc proc, void* user) {
  DetectRequest request = Request(DetectKind::kBarcodeInfo);
  request.show = showRegions;
  request.barcodeInfoProc = proc;
  request.user = user;
  return EnableBarcode(viewer, mgr, Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr), std::move(request));
}

TQAPI TqResult TqEnableViewerGetFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                  ViewerFaceFeatureProc proc, void* user) {
  DetectRequest request = Request(DetectKind::kFaceFeature);
  request.show = showBoxes;
  request.faceFeatureProc = proc;
  request.user = user;
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr), std::move(request));
}

TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                       ViewerFaceFeatureProc proc, void* user) {
  DetectRequest request = Request(DetectKind::kMultiFaceFeature);
  request.show = showBoxes;
  request.faceFeatureProc = proc;
  request.user = user;
  return EnableFace(viewer, mgr, Gate().Handle(viewer).Handle(mgr).Arg(proc != nullptr), std::move(request));
}

TQAPI TqResult TqEnableViewerGetFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                    int32_t showBoxes, ViewerFaceFeatureExProc proc, void* user) {
  return EnablePairedFace(viewer, second, mgr, showBoxes, proc, user, DetectKind::kFaceFeatureEx);
}

TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                         int32_t showBoxes, ViewerFaceFeatureExProc proc,
                                                         void* user) {
  return EnablePairedFace(viewer, second, mgr, showBoxes, proc, user, DetectKind::kMultiFaceFeatureEx);
}

TQAPI TqResult TqDisableViewerDetect(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [](TqViewerRec& v) {
    tq::display::DisableViewerDetect(v);
    return TQ_OK;
  });
}

}  // extern "C"
