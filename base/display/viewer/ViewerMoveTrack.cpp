// The move-track worker: compares the whole oriented frame with the last one
// every 500 ms and, once the picture has moved and then stands still, starts
// the window's 2-second timer, whose expiry calls the caller back.
#include <cwchar>

#include "Image/analysis/PictureMeasures.h"
#include "core/sdk/SdkLog.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerWidget.h"
#include "display/viewer/ViewerWorkers.h"

namespace tq::display {
namespace {

constexpr auto kComparePeriod = std::chrono::milliseconds(500);
constexpr int kStillMs = 2000;
constexpr double kMovingAbove = 0.5;
constexpr double kMovingUpTo = 8.0;

// The timer lives on the window thread; the requests are carried there.
void StopMoveTimer(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  if (viewer.widget) viewer.widget->StopTimer(kTimerMoveTrack);
}

void RestartMoveTimer(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  if (!viewer.widget) return;
  viewer.widget->StopTimer(kTimerMoveTrack);
  viewer.widget->StartTimer(kTimerMoveTrack, kStillMs);
}

void MoveTrackLoop(TqViewerRec& viewer) {
  ViewerMoveTrack& track = viewer.moveTrack;
  OwnedImage previous;
  bool moving = false;
  while (!track.moveTrackStop) {
    OwnedImage current;
    {
      std::lock_guard lock(viewer.frameLock);
      ComposedFrame snapshot;
      if (SnapshotViewerFrame(viewer, &snapshot)) current = std::move(snapshot.frame);
    }
    if (current) {
      double d = 0;
      if (previous && CompareImageDiversity(previous.get(), current.get(), &d) == TQ_OK) {
        wchar_t line[64];
        std::swprintf(line, 64, L"TqGetImageDiversity, dResult=%f", d);
        WriteSdkLogLine(L"Description", line);
        if (d > kMovingAbove && d <= kMovingUpTo) {
          StopMoveTimer(viewer);
          moving = true;
        } else if (moving) {
          RestartMoveTimer(viewer);
          moving = false;
        }
      } else {
        moving = false;
      }
      previous = std::move(current);
    }
    track.moveTrackEvent.Wait(kComparePeriod);
  }
}

}  // namespace

TqResult EnableViewerMoveTrack(TqViewerRec& viewer, ViewerMoveTrackProc proc, void* user) {
  ViewerMoveTrack& track = viewer.moveTrack;
  if (track.moveTrackThread.joinable()) return TQ_E_BUSY;
  track.moveTrackProc = proc;
  track.moveTrackUser = user;
  track.moveTrackStop = false;
  track.moveTrackThread = std::thread(MoveTrackLoop, std::ref(viewer));
  return TQ_OK;
}

void DisableViewerMoveTrack(TqViewerRec& viewer) {
  ViewerMoveTrack& track = viewer.moveTrack;
  if (!track.moveTrackThread.joinable()) return;
  track.moveTrackStop = true;
  track.moveTrackEvent.Set();
  track.moveTrackThread.join();
  // A timer already started would call back without a movement being seen
  // any more: it goes with the worker.
  StopMoveTimer(viewer);
  track.moveTrackProc = nullptr;
  track.moveTrackUser = nullptr;
}

void OnViewerMoveTrackTimer(TqViewerRec& viewer) {
  if (viewer.widget) viewer.widget->StopTimer(kTimerMoveTrack);
  if (ViewerMoveTrackProc proc = viewer.moveTrack.moveTrackProc) proc(&viewer, viewer.moveTrack.moveTrackUser);
}

}  // namespace tq::display
