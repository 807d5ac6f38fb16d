#pragma once
// The viewer's detection worker and move-track worker: starting, stopping,
// and the window's side of the hand-over of results and of the move-track
// timer.
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

// The arguments of a detection enable (unused ones null or 0).
struct DetectRequest {
  DetectKind kind = DetectKind::kObject;
  CBarcodeMgrImplBase* barcodeMgr = nullptr;
  CFaceMgrImplBase* faceMgr = nullptr;
  int32_t show = 1;
  ViewerBarcodeInfoProc barcodeInfoProc = nullptr;
  ViewerFaceFeatureProc faceFeatureProc = nullptr;
  ViewerFaceFeatureExProc faceFeatureExProc = nullptr;
  void* user = nullptr;
  // The Ex detections: the second viewer, when one was given.
  std::shared_ptr<TqViewerRec> second{};
};

// 14 when a detection runs (or, for the Ex kinds, either viewer is linked or
// busy, or the second viewer is this one). Window thread.
TqResult EnableViewerDetect(TqViewerRec& viewer, DetectRequest request);
// Stops and joins the worker, resets its fields and empties the overlays.
void DisableViewerDetect(TqViewerRec& viewer);

// 14 when it runs already.
TqResult EnableViewerMoveTrack(TqViewerRec& viewer, ViewerMoveTrackProc proc, void* user);
void DisableViewerMoveTrack(TqViewerRec& viewer);

// Everything a viewer runs, stopped before it is destroyed; a viewer that
// serves as another's second viewer is unlinked from it.
void StopViewerWorkers(TqViewerRec& viewer);

// Window side: a result message (the oldest posted result goes to its
// callback, is freed, and lets the worker post the next), and the
// move-track timer having fired.
void OnViewerResultMessage(TqViewerRec& viewer);
void OnViewerMoveTrackTimer(TqViewerRec& viewer);

}  // namespace tq::display
