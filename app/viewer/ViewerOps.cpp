#include "app/viewer/ViewerOps.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <mutex>

#include "app/FrameWnd.h"
#include "app/UserDesktop.h"

namespace scanner {

namespace {

constexpr QSize kToolBarSize(322, 42);
// Between the two overlays, and between them and the screen's edges.
constexpr int kOverlayGap = 5;

}  // namespace

// Centred on the bottom edge where the capture button leaves it room; on a
// narrower screen moved left just clear of the button, and where even that
// is too narrow, above the button: a click meant for one is never taken by
// the other.
QRect FullScreenToolBarPlace(const QSize& screen) {
  const QRect capture = FullScreenCapturePlace(screen);
  const int clearOfCapture = capture.left() - kOverlayGap - kToolBarSize.width();
  const int centred = (screen.width() - kToolBarSize.width()) / 2;
  if (clearOfCapture >= kOverlayGap)
    return {std::min(centred, clearOfCapture), screen.height() - 47, kToolBarSize.width(), kToolBarSize.height()};
  return {std::max(centred, 0), capture.top() - kOverlayGap - kToolBarSize.height(), kToolBarSize.width(),
          kToolBarSize.height()};
}

QRect FullScreenCapturePlace(const QSize& screen) { return {screen.width() - 187, screen.height() - 75, 182, 70}; }

// Keys reach the full-screen viewer's own window (the overlays take no
// focus). The exit waits for the loop's next turn: it takes the window that
// is handling the key away.
bool EscapeLeavesFullScreen::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape ||
      !ops_.IsFullScreen())
    return false;
  QMetaObject::invokeMethod(this, [this] { ops_.ExitFullScreen(); }, Qt::QueuedConnection);
  return true;
}

ViewerOps::ViewerOps(FrameWnd& frame) : frame_(frame), escape_(*this) {}

int32_t ViewerOps::SetColorMode(int32_t mode) {
  if (mode >= 0 && mode <= 2) frame_.SdkCalls().SetViewerColorTransform(frame_.Viewer(), mode);
  return mode;
}

bool ViewerOps::EnableRemoveBkColor(bool on) {
  frame_.SdkCalls().SetViewerClearBkgnd(frame_.Viewer(), on);
  return on;
}

bool ViewerOps::EnableDenoising(bool on) {
  frame_.SdkCalls().SetViewerDenoising(frame_.Viewer(), on);
  return on;
}

WatermarkChange ViewerOps::TimeMark() const {
  const Settings& s = frame_.Options().Values();
  WatermarkChange mark;
  mark.mask = kWatermarkText | kWatermarkFont | kWatermarkColour | kWatermarkOpacity | kWatermarkPosition |
              kWatermarkSize;
  mark.text = frame_.Options().CurrentTimeText();
  mark.fontFace = s.timeWatermarkFontName;
  mark.fontAngle = s.timeWatermarkFontAngle;
  mark.colour = static_cast<uint32_t>(s.timeWatermarkColor);
  mark.opacity = static_cast<uint8_t>(s.timeWatermarkOpacity);
  mark.position = WatermarkPosMap(s.timeWatermarkPos);
  mark.x = s.timeWatermarkX;
  mark.y = s.timeWatermarkY;
  mark.size = s.timeWatermarkSize;
  return mark;
}

WatermarkChange ViewerOps::TextMark() const {
  const Settings& s = frame_.Options().Values();
  WatermarkChange mark;
  mark.mask = kWatermarkText | kWatermarkFont | kWatermarkColour | kWatermarkOpacity | kWatermarkPosition |
              kWatermarkSize;
  mark.text = s.textWatermarkText;
  mark.fontFace = s.textWatermarkFontName;
  mark.fontAngle = s.textWatermarkFontAngle;
  mark.colour = static_cast<uint32_t>(s.textWatermarkColor);
  mark.opacity = static_cast<uint8_t>(s.textWatermarkOpacity);
  mark.position = WatermarkPosMap(s.textWatermarkPos);
  mark.x = s.textWatermarkX;
  mark.y = s.textWatermarkY;
  mark.size = s.textWatermarkSize;
  return mark;
}

bool ViewerOps::EnableTimeWatermark(bool on) {
  OptionStore& options = frame_.Options();
  std::lock_guard lock(options.WatermarkLock());
  Sdk& sdk = frame_.SdkCalls();
  if (!on) {
    if (options.TimeWatermark()) sdk.RemoveViewerWatermark(frame_.Viewer(), options.TimeWatermark());
    options.SetTimeWatermarkHandle(nullptr);
  } else if (!options.TimeWatermark()) {
    Handle watermark = nullptr;
    sdk.AddViewerWatermark(frame_.Viewer(), TimeMark(), &watermark);
    options.SetTimeWatermarkHandle(watermark);
  }
  return on;
}

bool ViewerOps::EnableTextWatermark(bool on) {
  OptionStore& options = frame_.Options();
  Sdk& sdk = frame_.SdkCalls();
  if (!on) {
    if (options.TextWatermark()) sdk.RemoveViewerWatermark(frame_.Viewer(), options.TextWatermark());
    options.SetTextWatermarkHandle(nullptr);
  } else if (!options.TextWatermark()) {
    Handle watermark = nullptr;
    sdk.AddViewerWatermark(frame_.Viewer(), TextMark(), &watermark);
    options.SetTextWatermarkHandle(watermark);
  }
  return on;
}

int32_t ViewerOps::SetDeskewType(int32_t type) {
  Sdk& sdk = frame_.SdkCalls();
  const Handle viewer = frame_.Viewer();
  if (type < 0 || type > 2) return type;
  sdk.DisableViewerDetect(viewer);
  if (type == 1) sdk.EnableViewerObjectDetect(viewer);
  else if (type == 2) sdk.EnableViewerMultiObjectDetect(viewer);
  return type;
}

bool ViewerOps::EnableCustomRoi(bool on) {
  Sdk& sdk = frame_.SdkCalls();
  sdk.SetViewerStatus(frame_.Viewer(), on ? 1 : 0);
  if (!on) sdk.SetViewerROIRatio(frame_.Viewer(), nullptr);
  frame_.Ui().SetSelected("custom", on, false);
  if (customFollower_) customFollower_(on);
  return on;
}

bool ViewerOps::ZoomIn() {
  frame_.SdkCalls().SetViewerZoomIn(frame_.Viewer());
  return true;
}

bool ViewerOps::ZoomOut() {
  frame_.SdkCalls().SetViewerZoomOut(frame_.Viewer());
  return true;
}

bool ViewerOps::ShowsPicture() const { return frame_.SdkCalls().GetImageOfViewer(frame_.Viewer()) == TQ_OK; }

bool ViewerOps::RotateLeft() {
  if (!ShowsPicture()) return true;
  if (stopRecording_) stopRecording_();
  frame_.SdkCalls().RotateViewerLeft(frame_.Viewer());
  return true;
}

bool ViewerOps::RotateRight() {
  if (!ShowsPicture()) return true;
  if (stopRecording_) stopRecording_();
  frame_.SdkCalls().RotateViewerRight(frame_.Viewer());
  return true;
}

bool ViewerOps::Mirror() {
  if (ShowsPicture()) frame_.SdkCalls().RotateViewerMirror(frame_.Viewer());
  return true;
}

bool ViewerOps::EnterFullScreen() {
  if (fullScreen_) return true;
  if (frame_.SdkCalls().EnableViewerFullScreen(frame_.Viewer()) != TQ_OK) return true;
  fullScreen_ = true;
  doubleClickTail_.Arm();
  placement_ = SavedPlacement::Of(frame_);
  frame_.hide();
  QWidget* window = frame_.SdkCalls().ViewerWindow(frame_.Viewer());
  if (window) window->installEventFilter(&escape_);
  if (!window || window->isFullScreen()) ShowOverlays();
  return true;
}

// Once the viewer's full-screen window exists: the overlays belong to it
// and are kept above it only if they are shown after it.
void ViewerOps::ShowOverlays() {
  PlaceOverlays();
  for (QWidget* overlay : {toolBar_.data(), capture_.data()}) {
    if (!overlay) continue;
    overlay->hide();
    overlay->show();
    overlay->raise();
  }
}

void ViewerOps::PlaceOverlays() {
  const QWidget* window = frame_.SdkCalls().ViewerWindow(frame_.Viewer());
  const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
  for (auto [overlay, place] : {std::pair{toolBar_.data(), FullScreenToolBarPlace(area.size())},
                                std::pair{capture_.data(), FullScreenCapturePlace(area.size())}}) {
    if (!overlay) continue;
    overlay->setGeometry(place.translated(area.topLeft()));
  }
}

bool ViewerOps::ExitFullScreen() {
  if (frame_.SdkCalls().DisableViewerFullScreen(frame_.Viewer()) != TQ_OK) return true;
  LeaveFullScreen();
  return true;
}

void ViewerOps::LeaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  doubleClickTail_.Disarm();
  if (toolBar_) toolBar_->hide();
  if (capture_) capture_->hide();
  placement_.Restore(frame_);
}

void ViewerOps::BringFullScreenForward() {
  if (!fullScreen_) return;
  QWidget* window = frame_.SdkCalls().ViewerWindow(frame_.Viewer());
  if (!window || !window->isWindow()) return;
  // Given back from a minimise (or from another desktop, which the window
  // system reports as one), the viewer covers the screen again by itself
  // where it must, and reports it: the overlays follow then, or come back
  // with their owner. Shown again meanwhile, they would race its new window.
  const bool minimised = window->isMinimized();
  BringWindowToUser(*window);
  if (!minimised && window->isFullScreen()) ShowOverlays();
}

void ViewerOps::OnFullScreenChanged() {
  // The report of our own entry comes once the viewer's window covers the
  // screen, and another each time it covers a screen that changed size: the
  // overlays go over it, at the new bottom edge. Any other report while we
  // think we are in full screen means the viewer left it by itself.
  if (!fullScreen_) return;
  const QWidget* window = frame_.SdkCalls().ViewerWindow(frame_.Viewer());
  if (window && window->isFullScreen()) {
    ShowOverlays();
    return;
  }
  LeaveFullScreen();
}

}  // namespace scanner
