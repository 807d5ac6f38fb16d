#pragma once
// Numbers of the messages posted to the viewer window (frame writers,
// workers; see SdkWindow::PostMessage) and of its timers.
#include <cstdint>

namespace tq::display {

inline constexpr uint32_t kViewerBarcodeInfo = 0x0400 + 100;
inline constexpr uint32_t kViewerFaceFeature = 0x0400 + 101;
inline constexpr uint32_t kViewerFaceFeatureEx = 0x0400 + 102;
inline constexpr uint32_t kViewerRedraw = 0x0400 + 107;

// Window timers.
enum ViewerTimer : int { kTimerUser = 1, kTimerZoomBadge = 2, kTimerFlash = 3, kTimerMoveTrack = 4 };

}  // namespace tq::display
