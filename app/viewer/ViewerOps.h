#pragma once
// The main window's operations on the live viewer, called by its popups,
// its viewer bar and the full-screen toolbar. Each returns the state it was
// asked for, whatever the viewer answered, so the caller shows the choice.
//
// The time watermark is shared with the camera's streaming thread (its text
// is refreshed for every frame), so its handle is made and dropped under
// the option store's watermark lock; the text watermark lives on the UI
// thread only.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/sdk/Sdk.h"
#include "app/viewer/DoubleClickTail.h"
#include "app/viewer/SavedPlacement.h"

namespace scanner {

class FrameWnd;
class ViewerOps;

// Places of the two full-screen overlays on a screen of that size; they
// never overlap.
QRect FullScreenToolBarPlace(const QSize& screen);
QRect FullScreenCapturePlace(const QSize& screen);

// Escape in the full-screen viewer leaves full screen, as in every
// full-screen viewer users know.
class EscapeLeavesFullScreen : public QObject {
 public:
  explicit EscapeLeavesFullScreen(ViewerOps& ops) : ops_(ops) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ViewerOps& ops_;
};

class ViewerOps {
 public:
  explicit ViewerOps(FrameWnd& frame);

  int32_t SetColorMode(int32_t mode);  // 0 colour, 1 grey, 2 black and white
  bool EnableRemoveBkColor(bool on);
  bool EnableDenoising(bool on);
  bool EnableTimeWatermark(bool on);
  bool EnableTextWatermark(bool on);
  int32_t SetDeskewType(int32_t type);  // 0 off, 1 one document, 2 several
  // On: dragging draws a region; off: the whole picture again. The main
  // window's "custom" option and the toolbar's follow without notification.
  bool EnableCustomRoi(bool on);
  bool ZoomIn();
  bool ZoomOut();
  // Only while a picture is shown; turning stops a recording first,
  // mirroring does not.
  bool RotateLeft();
  bool RotateRight();
  bool Mirror();
  // Hides the main window and shows the overlays over the full-screen
  // viewer, and back. The overlays come up once the viewer's window is in
  // full screen (it may get there later, on its own thread's turn).
  bool EnterFullScreen();
  bool ExitFullScreen();
  bool IsFullScreen() const { return fullScreen_; }
  // In full screen: the viewer's window comes to the user's desktop and to
  // the front (given back when minimised) with the overlays over it; the
  // main window stays hidden.
  void BringFullScreenForward();

  // The viewer reports that full screen was entered or left: when it was
  // left by the viewer's own road (a double click), the main window comes
  // back.
  void OnFullScreenChanged();

  void SetOverlays(QWidget* toolBar, QWidget* capture) {
    toolBar_ = toolBar;
    capture_ = capture;
  }
  // What else follows the region editor's state (the toolbar's option).
  void SetCustomFollower(std::function<void(bool)> follower) { customFollower_ = std::move(follower); }
  // Stops a running recording; rotation calls it first.
  void SetStopRecording(std::function<void()> stop) { stopRecording_ = std::move(stop); }

 private:
  bool ShowsPicture() const;
  void LeaveFullScreen();
  void ShowOverlays();
  void PlaceOverlays();
  WatermarkChange TimeMark() const;
  WatermarkChange TextMark() const;

  FrameWnd& frame_;
  QPointer<QWidget> toolBar_;
  QPointer<QWidget> capture_;
  std::function<void(bool)> customFollower_;
  std::function<void()> stopRecording_;
  bool fullScreen_ = false;
  SavedPlacement placement_;
  // The viewer's window comes up under the pointer that clicked for full
  // screen: a second click of a double click there is part of that request.
  DoubleClickTail doubleClickTail_;
  EscapeLeavesFullScreen escape_;
};

}  // namespace scanner
