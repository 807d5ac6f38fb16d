#pragma once
// Making and ending a viewer, and the window-thread setters of its layers.
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

// Window thread (the GUI thread). 3: parent not a window; 1: no window.
TqResult CreateViewer(TqWnd parent, ViewerNotifyProc notify, void* user, TqViewer* out);
// Window thread: the record leaves the live handles, its frames, watermarks
// and window go; exports still running on other threads finish on the
// record's memory, which goes with the last of them.
void DestroyViewer(TqViewerRec& viewer);

// Repaints at once with the scene rebuilt (window thread).
void RepaintViewer(TqViewerRec& viewer);
void SetViewerStretch(TqViewerRec& viewer, int32_t stretch);
void SetViewerVisible(TqViewerRec& viewer, bool visible);
void MoveViewer(TqViewerRec& viewer, const TqRect& rect);

}  // namespace tq::display
