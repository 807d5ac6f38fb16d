/*
 * Applies viewer setting changes (orientation, single integer flags and the watermark list) to a
 * TqViewerRec. Every public function changes the record under frameLock and then calls
 * PublishViewerFrame. Orientation changes first drop any ROI drag under overlayLock, taken and
 * released before frameLock. They set the ROI and direction together, then signal detectWakeEvent
 * after frameLock is released. Watermark handles are the raw pointers of the records the viewer
 * owns, so lookups compare pointers.
 */
#include "display/viewer/ViewerSettings.h"

#include <algorithm>

#include "display/viewer/ViewerFrames.h"

namespace tq::display {
namespace {

// overlayLock is released before the callers take frameLock, so this path never holds both locks
// at once.
void AbandonDrag(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  ResetViewerRoiEdit(viewer);
}

// The new orientation and ROI take effect together; the overlays found for
// the old geometry go with the next publish.
void Reorient(TqViewerRec& viewer, int32_t direction, const RoiRatio& roi) {
  viewer.roiRatio = roi;
  viewer.direction = direction;
  viewer.frameChanged = 1;
  PublishViewerFrame(viewer);
}

// A handle that is not in this viewer's list, such as one already removed, yields end().
std::vector<std::unique_ptr<TqWatermarkRec>>::iterator FindMark(TqViewerRec& viewer, TqWatermark mark) {
  return std::find_if(viewer.watermarks.begin(), viewer.watermarks.end(),
                      [mark](const auto& owned) { return owned.get() == mark; });
}

}  // namespace

void TurnViewer(TqViewerRec& viewer, Turn turn) {
  AbandonDrag(viewer);
  {
    std::lock_guard lock(viewer.frameLock);
    // Both arguments are computed from the current direction and ROI before Reorient overwrites
    // them.
    Reorient(viewer, DirectionAfterTurn(turn, viewer.direction), TurnRoiRatio(turn, viewer.roiRatio));
  }
  viewer.detectWakeEvent.Set();
}

void SetViewerDirection(TqViewerRec& viewer, int32_t direction) {
  AbandonDrag(viewer);
  {
    std::lock_guard lock(viewer.frameLock);
    // ChangeRoiRatio receives the old direction, which is read before Reorient stores the new one.
    Reorient(viewer, direction, ChangeRoiRatio(viewer.direction, direction, viewer.roiRatio));
  }
  viewer.detectWakeEvent.Set();
}

// A pointer to member lets one function set any int32_t field of the record, for example
// &TqViewerRec::reverse.
void SetViewerSetting(TqViewerRec& viewer, int32_t TqViewerRec::*field, int32_t value) {
  std::lock_guard lock(viewer.frameLock);
  viewer.*field = value;
  PublishViewerFrame(viewer);
}

TqResult AddViewerWatermark(TqViewerRec& viewer, const WatermarkInfo* info, TqWatermark* out) {
  std::lock_guard lock(viewer.frameLock);
  if (!info) return TQ_E_BAD_ARGUMENT;
  std::unique_ptr<TqWatermarkRec> mark;
  if (TqResult r = MakeWatermark(&viewer, *info, &mark)) return r;
  // The handle is taken before the move. It stays valid afterwards because the record lives on the
  // heap and only the unique_ptr moves into the vector.
  TqWatermark handle = mark.get();
  viewer.watermarks.push_back(std::move(mark));
  PublishViewerFrame(viewer);
  *out = handle;
  return TQ_OK;
}

TqResult RemoveViewerWatermark(TqViewerRec& viewer, TqWatermark mark) {
  std::lock_guard lock(viewer.frameLock);
  auto it = FindMark(viewer, mark);
  if (it == viewer.watermarks.end()) return TQ_E_NO_SUCH_ITEM;
  // Erasing destroys the record, so the caller's handle must not be used again.
  viewer.watermarks.erase(it);
  PublishViewerFrame(viewer);
  return TQ_OK;
}

void ClearViewerWatermarks(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.frameLock);
  viewer.watermarks.clear();
  PublishViewerFrame(viewer);
}

TqResult UpdateViewerWatermark(TqViewerRec& viewer, TqWatermark mark, const WatermarkInfo* info) {
  std::lock_guard lock(viewer.frameLock);
  auto it = FindMark(viewer, mark);
  if (it == viewer.watermarks.end()) return TQ_E_NO_SUCH_ITEM;
  // An unknown handle is reported before a null info.
  if (!info) return TQ_E_BAD_ARGUMENT;
  // On failure nothing is published and the record is left as it was.
  if (TqResult r = UpdateWatermark(**it, *info)) return r;
  PublishViewerFrame(viewer);
  return TQ_OK;
}

}  // namespace tq::display
