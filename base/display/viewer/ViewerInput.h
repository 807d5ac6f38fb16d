#pragma once
// What the user does with the viewer: the ROI drawn, moved, resized and
// cleared with the mouse, panning, zoom by exports and wheel, full screen,
// the periodic timer, dragging files out and loading a dropped file. All on
// the window thread; the layout and drag fields change under overlayLock.
#include <QCursor>
#include <QMimeData>
#include <QWidget>

#include "display/viewer/ViewerLayout.h"

namespace tq::display {

// TqSetViewerROIRatio (null clears). The ratio must have passed RoiRatioValid.
void SetViewerRoiRatio(TqViewerRec& viewer, const RoiRatio* ratio);
bool RoiRatioValid(const RoiRatio& ratio);
void SetViewerStatus(TqViewerRec& viewer, int32_t status);

enum class ZoomOp { kOriginal, kIn, kOut, kRatio };
// Zooms about the anchor (or the centre) and sends event 1, unless the zoom
// is already at the limit it moves toward.
void ZoomViewer(TqViewerRec& viewer, ZoomOp op, int32_t ratio, std::optional<Anchor> anchor);

void EnterViewerFullScreen(TqViewerRec& viewer);
void LeaveViewerFullScreen(TqViewerRec& viewer);
// While full screen, once its screen changed size or the window moved to
// another screen: covers the screen it is on now and sends event 3 again,
// so that what the caller keeps over the window can follow.
void RefitViewerFullScreen(TqViewerRec& viewer);
// While full screen, once the window is given back after a minimise (a
// manager may take the full-screen state away with it): covers its screen
// in that state again and sends event 3 again.
void RestoreViewerFullScreen(TqViewerRec& viewer);

TqResult EnableViewerTimer(TqViewerRec& viewer, int32_t intervalMs, ViewerTimerProc proc, void* user);
void DisableViewerTimer(TqViewerRec& viewer);
void OnViewerUserTimer(TqViewerRec& viewer);

// Mouse, in client pixels.
void OnViewerLeftDown(TqViewerRec& viewer, int32_t x, int32_t y);
void OnViewerMouseMove(TqViewerRec& viewer, int32_t x, int32_t y);
void OnViewerLeftUp(TqViewerRec& viewer);
void OnViewerDoubleClick(TqViewerRec& viewer);
void OnViewerRightDown(TqViewerRec& viewer);
void OnViewerWheel(TqViewerRec& viewer, int32_t x, int32_t y, int32_t delta);
void OnViewerMouseLeave(TqViewerRec& viewer);
// The cursor for the point under the current geometry; `leftHeld` while the
// window holds the mouse with the left button down (the grabbing hand and
// the short cross then stand for the press).
QCursor ViewerCursorAt(TqViewerRec& viewer, int32_t x, int32_t y, bool leftHeld);

// Loads the first local file of a drop and shows it; anything else is
// ignored.
void OnViewerDrop(TqViewerRec& viewer, const QMimeData& data);

// The system's drag loop; tests replace it. Returns the action the target
// took (Qt::IgnoreAction when the drag was cancelled).
using DragLoop = Qt::DropAction (*)(QWidget* source, QMimeData* data);
void SetViewerDragLoop(DragLoop loop);

}  // namespace tq::display
