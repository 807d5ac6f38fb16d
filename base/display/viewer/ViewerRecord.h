#pragma once
// The record behind a viewer handle: every piece of viewer state, and the
// locks that guard it. Lock order: frameLock, then overlayLock; detectLock,
// then overlayLock; overlayLock is never held while frameLock or detectLock
// is taken. The locks are recursive because the window's own handlers
// re-enter them (a layout refreshes the cursor, which reads the layout).
//
// Who may touch what:
//  - frameLock: pendingFrame and the settings a frame is composed from
//    (direction, processing flags, colorMode, watermarks, roiSet, roiRatio,
//    frameChanged), and the spare display buffer.
//  - overlayLock: displayFrame, displayRoiSet/displayRoi, overlays,
//    overlaysCleared, the layout, zoom and drag fields, the two bitmaps
//    while painting, `widget` as seen from other threads, and fullScreen
//    (written on the window thread only).
//  - window thread only, no lock: the background and foreground layers,
//    stretch, the notify callback, and the other window-thread settings.
#include <QImage>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TqBase.h"
#include "display/AutoResetEvent.h"
#include "display/OwnedImages.h"
#include "display/viewer/ViewerWatermark.h"
#include "display/viewer/ViewerInputState.h"
#include "display/viewer/ViewerWorkerState.h"

namespace tq::display {
class ViewerWidget;

// A point of the client area in floating point, and a picture rectangle.
struct ViewRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
};

// What a left-button drag is doing (none while 0).
enum ViewerMouseMode : int32_t { kMouseNone = 0, kMousePan = 1, kMouseDraw = 2 };

constexpr uint32_t kDefaultBackColor = 0xC0AC00;
constexpr RoiRatio kWholeRoiRatio{0, 0, 10000, 10000};
}  // namespace tq::display

struct TqViewerRec {
  // Window-thread layers.
  uint32_t backColor = tq::display::kDefaultBackColor;
  tq::display::OwnedImage backImage;
  int32_t stretch = 0;
  tq::display::OwnedAlphaImage foreImage;
  tq::display::OwnedAlphaImage foreIcon;
  std::wstring foreText;

  std::recursive_mutex frameLock;
  std::recursive_mutex detectLock;
  std::recursive_mutex overlayLock;

  ViewerNotifyProc notifyProc = nullptr;
  void* notifyUser = nullptr;
  QPointer<QWidget> parentWnd;
  // The window; null once destroyed (by TqDestroyViewer or with its parent).
  tq::display::ViewerWidget* widget = nullptr;
  QThread* ownerThread = nullptr;  // the window thread, fixed at creation

  // Client-sized pictures: the finished picture and the cached scene.
  QImage paintBitmap;
  QImage sceneBitmap;

  // Frames (see the lock notes above).
  tq::display::OwnedImage pendingFrame;
  tq::display::OwnedImage displayFrame;
  // Buffers kept for reuse instead of allocating per frame: the next
  // written copy (under spareLock) and the next composed frame (frameLock).
  std::mutex spareLock;
  tq::display::OwnedImage sparePending;
  tq::display::OwnedImage spareDisplay;

  // Composition settings (frameLock).
  int32_t direction = TQ_VIEWER_DIRECTION_NORMAL;
  int32_t reverse = 0;
  int32_t denoise = 0;
  int32_t clearBkgnd = 0;
  int32_t colorMode = 0;
  std::vector<std::unique_ptr<TqWatermarkRec>> watermarks;
  int32_t roiSet = 0;
  RoiRatio roiRatio = tq::display::kWholeRoiRatio;
  int32_t frameChanged = 0;

  // Displayed state (overlayLock).
  int32_t displayRoiSet = 0;
  ImageROI displayRoi{0, 0, 0, 0};
  std::vector<TqRegionPos> overlays;
  int32_t overlaysCleared = 0;
  int32_t layoutWidth = 0;
  int32_t layoutHeight = 0;
  int32_t viewValid = 0;
  tq::display::ViewRect viewRect;
  int32_t flashOn = 0;
  int32_t zoomBadgeOn = 0;
  int32_t status = 0;
  int32_t mouseMode = tq::display::kMouseNone;
  int32_t lastMouseX = -1;
  int32_t lastMouseY = -1;
  int32_t editRectOn = 0;
  tq::display::ViewRect editRect;
  int32_t mouseInside = 0;
  int32_t fullScreen = 0;

  // Wakes a running detection worker early (orientation or ROI changed).
  tq::display::AutoResetEvent detectWakeEvent;
  // The detection and move-track workers (see ViewerWorkerState.h).
  tq::display::ViewerDetection detection;
  tq::display::ViewerMoveTrack moveTrack;
  // Window thread: timer, drag-out, full-screen placement.
  tq::display::ViewerInputState input;

  // Set while a repaint message is on its way to the window, so that frames
  // written meanwhile fold into it instead of queueing one message each.
  std::atomic<bool> redrawPending{false};

  // Scratch of the window thread: the visible part of the frame, scaled.
  tq::display::OwnedImage paintScratch;
};
