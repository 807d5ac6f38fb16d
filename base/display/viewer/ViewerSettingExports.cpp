// Viewer exports that shape the composed frame: orientation (window
// thread), processing toggles and watermarks (any thread).
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerSettings.h"

using tq::Gate;
using tq::display::Turn;
using tq::display::ViewerThread;
using tq::display::WithViewer;

namespace {

// Turns act on the picture as currently displayed; this one helper serves all five turn exports,
// passes only the handle check and is marked for the window thread.
TqResult TurnExport(TqViewer viewer, Turn turn) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kWindow, [turn](TqViewerRec& v) {
    tq::display::TurnViewer(v, turn);
    return TQ_OK;
  });
}

// The pointer to member lets one helper write any int32 composition setting; valid carries the
// caller's argument test into the gate and defaults to true for plain on/off toggles.
TqResult SettingExport(TqViewer viewer, int32_t TqViewerRec::*field, int32_t value, bool valid = true) {
  return WithViewer(viewer, Gate().Handle(viewer).Arg(valid), ViewerThread::kAny, [&](TqViewerRec& v) {
    tq::display::SetViewerSetting(v, field, value);
    return TQ_OK;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqRotateViewerMirror(TqViewer viewer) { return TurnExport(viewer, Turn::kMirror); }
TQAPI TqResult TqRotateViewerFlip(TqViewer viewer) { return TurnExport(viewer, Turn::kFlip); }
TQAPI TqResult TqRotateViewerLeft(TqViewer viewer) { return TurnExport(viewer, Turn::kLeft); }
TQAPI TqResult TqRotateViewerRight(TqViewer viewer) { return TurnExport(viewer, Turn::kRight); }
TQAPI TqResult TqRotateViewer180(TqViewer viewer) { return TurnExport(viewer, Turn::k180); }

TQAPI TqResult TqSetViewerDirection(TqViewer viewer, int32_t direction) {
  // Only directions from TQ_VIEWER_DIRECTION_NORMAL to TQ_VIEWER_DIRECTION_180 inclusive pass the
  // gate's argument check.
  return WithViewer(viewer,
                    Gate().Handle(viewer).Arg(direction >= TQ_VIEWER_DIRECTION_NORMAL &&
                                              direction <= TQ_VIEWER_DIRECTION_180),
                    ViewerThread::kWindow, [&](TqViewerRec& v) {
                      tq::display::SetViewerDirection(v, direction);
                      return TQ_OK;
                    });
}

TQAPI TqResult TqGetViewerDirection(TqViewer viewer, int32_t* direction) {
  return WithViewer(viewer, Gate().Handle(viewer).Out(direction), ViewerThread::kWindow, [&](TqViewerRec& v) {
    // direction is a composition setting, so it is read under frameLock, the lock its writers and
    // the frame composition hold.
    std::lock_guard lock(v.frameLock);
    *direction = v.direction;
    return TQ_OK;
  });
}

// Each toggle writes 1 or 0 to its field and passes no argument check.
TQAPI TqResult TqEnableViewerReverse(TqViewer viewer) { return SettingExport(viewer, &TqViewerRec::reverse, 1); }
TQAPI TqResult TqDisableViewerReverse(TqViewer viewer) { return SettingExport(viewer, &TqViewerRec::reverse, 0); }
TQAPI TqResult TqEnableViewerDenoising(TqViewer viewer) { return SettingExport(viewer, &TqViewerRec::denoise, 1); }
TQAPI TqResult TqDisableViewerDenoising(TqViewer viewer) { return SettingExport(viewer, &TqViewerRec::denoise, 0); }
TQAPI TqResult TqEnableViewerClearBkgnd(TqViewer viewer) {
  return SettingExport(viewer, &TqViewerRec::clearBkgnd, 1);
}
TQAPI TqResult TqDisableViewerClearBkgnd(TqViewer viewer) {
  return SettingExport(viewer, &TqViewerRec::clearBkgnd, 0);
}

TQAPI TqResult TqEnableViewerColorTransform(TqViewer viewer, int32_t mode) {
  // Only the gray and black-and-white modes count as valid: TQ_VIEWER_COLOR_GRAY goes into
  // colorMode as given, while any other mode is marked invalid to the gate.
  return SettingExport(viewer, &TqViewerRec::colorMode, mode,
                       mode == TQ_VIEWER_COLOR_GRAY || mode == TQ_VIEWER_COLOR_BLACK_WHITE);
}
TQAPI TqResult TqDisableViewerColorTransform(TqViewer viewer) {
  // Disabling writes 0 with no argument check.
  return SettingExport(viewer, &TqViewerRec::colorMode, 0);
}

TQAPI TqResult TqAddViewerWatermark(TqViewer viewer, const WatermarkInfo* info, TqWatermark* watermark) {
  // The gate checks the output pointer for the new handle, while the lambda passes on
  // AddViewerWatermark's own result.
  return WithViewer(viewer, Gate().Handle(viewer).Out(watermark), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::AddViewerWatermark(v, info, watermark); });
}

TQAPI TqResult TqRemoveViewerWatermark(TqViewer viewer, TqWatermark watermark) {
  // Here the watermark handle is an input to the gate rather than an output.
  return WithViewer(viewer, Gate().Handle(viewer).In(watermark), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::RemoveViewerWatermark(v, watermark); });
}

TQAPI TqResult TqClearViewerWatermark(TqViewer viewer) {
  return WithViewer(viewer, Gate().Handle(viewer), ViewerThread::kAny, [](TqViewerRec& v) {
    // Clearing reports TQ_OK whatever ClearViewerWatermarks finds.
    tq::display::ClearViewerWatermarks(v);
    return TQ_OK;
  });
}

TQAPI TqResult TqUpdateViewerWatermark(TqViewer viewer, TqWatermark watermark, const WatermarkInfo* info) {
  // Same handle check as removal; the new info is handed to UpdateViewerWatermark.
  return WithViewer(viewer, Gate().Handle(viewer).In(watermark), ViewerThread::kAny,
                    [&](TqViewerRec& v) { return tq::display::UpdateViewerWatermark(v, watermark, info); });
}

}  // extern "C"
