#pragma once
// Settings that shape the composed frame: orientation, processing toggles,
// colour mode and watermarks. Each change is made under frameLock and the
// last frame is published again at once, so a paused camera shows it too.
#include "display/viewer/ViewerOrientation.h"
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

// Window thread: abandons a drag, turns the picture (and the ROI with it).
void TurnViewer(TqViewerRec& viewer, Turn turn);
void SetViewerDirection(TqViewerRec& viewer, int32_t direction);

// Sets one composition flag (reverse, denoise, clearBkgnd, colorMode).
void SetViewerSetting(TqViewerRec& viewer, int32_t TqViewerRec::*field, int32_t value);

TqResult AddViewerWatermark(TqViewerRec& viewer, const WatermarkInfo* info, TqWatermark* out);
TqResult RemoveViewerWatermark(TqViewerRec& viewer, TqWatermark mark);
void ClearViewerWatermarks(TqViewerRec& viewer);
TqResult UpdateViewerWatermark(TqViewerRec& viewer, TqWatermark mark, const WatermarkInfo* info);

}  // namespace tq::display
