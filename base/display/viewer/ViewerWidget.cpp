#include "display/viewer/ViewerWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QTimerEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <utility>

#include "display/PictureDrawing.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerInput.h"
#include "display/viewer/ViewerLayout.h"
#include "display/viewer/ViewerMessages.h"
#include "display/viewer/ViewerPainter.h"
#include "display/viewer/ViewerWorkers.h"

namespace tq::display {

namespace {

// Counts the window's handlers on the stack, so that a callback that
// destroys the viewer from inside one does not delete the window under it.
class HandlerScope {
 public:
  explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
  ~HandlerScope() { --depth_; }

 private:
  int& depth_;
};

}  // namespace

ViewerWidget::ViewerWidget(QWidget* parent, std::weak_ptr<TqViewerRec> record)
    : SdkWindow(parent), record_(std::move(record)) {
  setObjectName(QStringLiteral("ViewerWnd"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMouseTracking(true);
}

ViewerWidget::~ViewerWidget() {
  // Destroyed with its parent before the viewer: the record forgets it.
  if (auto viewer = Record()) {
    std::lock_guard lock(viewer->overlayLock);
    if (viewer->widget == this) viewer->widget = nullptr;
  }
}

void ViewerWidget::Dispose() {
  record_.reset();
  hide();
  if (handlerDepth_ > 0)
    deleteLater();
  else
    delete this;
}

// Neither Qt nor every manager sizes a full-screen window again when its
// monitor changes size: the window would stay at the old size, partly off a
// smaller screen. The refit makes a new native window, so it comes on the
// loop's next turn, not inside a signal of the window it replaces.
void ViewerWidget::CoverScreen() {
  StopCoveringScreen();
  QWindow* window = windowHandle();
  QScreen* screen = this->screen();
  if (!window || !screen) return;
  const auto refit = [this] {
    HandlerScope scope(handlerDepth_);
    if (auto viewer = Record()) RefitViewerFullScreen(*viewer);
  };
  screenResized_ = connect(screen, &QScreen::geometryChanged, this, refit, Qt::QueuedConnection);
  screenSwitched_ = connect(window, &QWindow::screenChanged, this, refit, Qt::QueuedConnection);
}

void ViewerWidget::StopCoveringScreen() {
  disconnect(screenResized_);
  disconnect(screenSwitched_);
}

void ViewerWidget::StartTimer(int id, int intervalMs) {
  Run([this, id, intervalMs] { timers_[id].start(intervalMs, this); });
}

void ViewerWidget::StopTimer(int id) {
  Run([this, id] { timers_.erase(id); });
}

void ViewerWidget::OnMessage(uint32_t message, uintptr_t) {
  HandlerScope scope(handlerDepth_);
  auto viewer = Record();
  if (!viewer) return;
  if (message == kViewerRedraw)
    OnViewerRedrawMessage(*viewer);
  else if (message == kViewerBarcodeInfo || message == kViewerFaceFeature || message == kViewerFaceFeatureEx)
    OnViewerResultMessage(*viewer);
}

// A manager may take the full-screen state away from a window it minimises
// (openbox does, before the minimise), and gives the window back as a plain
// one: once back, it covers the screen again. Only a window given back after
// a minimise is made full screen again; a state taken away otherwise stays
// as the manager left it. The new window comes on the loop's next turn, not
// inside the change of the window it replaces.
void ViewerWidget::changeEvent(QEvent* event) {
  SdkWindow::changeEvent(event);
  // Full screen and back move the widget between windows (a new parent).
  if (event->type() == QEvent::ParentChange) minimisedInFullScreen_ = false;
  if (event->type() != QEvent::WindowStateChange || !isWindow()) return;
  auto viewer = Record();
  if (!viewer || !viewer->fullScreen) return;
  if (isMinimized()) {
    minimisedInFullScreen_ = true;
    return;
  }
  if (!std::exchange(minimisedInFullScreen_, false)) return;
  QMetaObject::invokeMethod(this, [this] {
    HandlerScope scope(handlerDepth_);
    if (auto record = Record()) RestoreViewerFullScreen(*record);
  }, Qt::QueuedConnection);
}

void ViewerWidget::paintEvent(QPaintEvent* event) {
  auto viewer = Record();
  if (!viewer) return;
  std::lock_guard lock(viewer->overlayLock);
  QPainter painter(this);
  if (viewer->paintBitmap.isNull())
    painter.fillRect(event->rect(), ColourOf(viewer->backColor));
  else
    painter.drawImage(event->rect().topLeft(), viewer->paintBitmap, event->rect());
}

void ViewerWidget::resizeEvent(QResizeEvent* event) {
  HandlerScope scope(handlerDepth_);
  if (auto viewer = Record()) OnViewerResize(*viewer, event->size().width(), event->size().height());
}

void ViewerWidget::timerEvent(QTimerEvent* event) {
  HandlerScope scope(handlerDepth_);
  for (auto& [id, timer] : timers_) {
    if (timer.timerId() != event->timerId()) continue;
    if (auto viewer = Record()) OnTimer(*viewer, id);
    return;
  }
}

void ViewerWidget::OnTimer(TqViewerRec& viewer, int id) {
  switch (id) {
    case kTimerZoomBadge: {
      timers_.erase(id);
      std::lock_guard lock(viewer.overlayLock);
      viewer.zoomBadgeOn = 0;
      RedrawViewer(viewer, false);
      break;
    }
    case kTimerFlash: {
      timers_.erase(id);
      std::lock_guard lock(viewer.overlayLock);
      viewer.flashOn = 0;
      RedrawViewer(viewer, true);
      break;
    }
    case kTimerUser:
      OnViewerUserTimer(viewer);
      break;
    case kTimerMoveTrack:
      OnViewerMoveTrackTimer(viewer);
      break;
    default:
      break;
  }
}

void ViewerWidget::RefreshCursor() {
  auto viewer = Record();
  if (!viewer) return;
  const QPoint at = mapFromGlobal(QCursor::pos());
  setCursor(ViewerCursorAt(*viewer, at.x(), at.y(), leftHeld_));
}

void ViewerWidget::mousePressEvent(QMouseEvent* event) {
  HandlerScope scope(handlerDepth_);
  auto viewer = Record();
  if (!viewer) return;
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    setFocus();
    leftHeld_ = true;
    OnViewerLeftDown(*viewer, at.x(), at.y());
  } else if (event->button() == Qt::RightButton) {
    OnViewerRightDown(*viewer);
  }
}

void ViewerWidget::mouseMoveEvent(QMouseEvent* event) {
  HandlerScope scope(handlerDepth_);
  auto viewer = Record();
  if (!viewer) return;
  const QPoint at = event->position().toPoint();
  OnViewerMouseMove(*viewer, at.x(), at.y());
  setCursor(ViewerCursorAt(*viewer, at.x(), at.y(), leftHeld_));
}

void ViewerWidget::mouseReleaseEvent(QMouseEvent* event) {
  HandlerScope scope(handlerDepth_);
  if (event->button() != Qt::LeftButton) return;
  leftHeld_ = false;
  if (auto viewer = Record()) OnViewerLeftUp(*viewer);
}

void ViewerWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  HandlerScope scope(handlerDepth_);
  auto viewer = Record();
  if (viewer && event->button() == Qt::LeftButton) OnViewerDoubleClick(*viewer);
}

void ViewerWidget::wheelEvent(QWheelEvent* event) {
  HandlerScope scope(handlerDepth_);
  auto viewer = Record();
  if (!viewer) return;
  const QPoint at = event->position().toPoint();
  OnViewerWheel(*viewer, at.x(), at.y(), event->angleDelta().y());
}

void ViewerWidget::leaveEvent(QEvent*) {
  if (auto viewer = Record()) OnViewerMouseLeave(*viewer);
}

void ViewerWidget::focusOutEvent(QFocusEvent*) {
  // Losing the focus abandons a drag.
  if (auto viewer = Record()) {
    std::lock_guard lock(viewer->overlayLock);
    if (viewer->mouseMode != kMouseNone) {
      ResetViewerRoiEdit(*viewer);
      RedrawViewer(*viewer, false);
    }
  }
}

void ViewerWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ViewerWidget::dropEvent(QDropEvent* event) {
  HandlerScope scope(handlerDepth_);
  if (auto viewer = Record()) OnViewerDrop(*viewer, *event->mimeData());
  event->acceptProposedAction();
}

}  // namespace tq::display
