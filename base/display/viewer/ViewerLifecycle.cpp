#include "display/viewer/ViewerLifecycle.h"

#include <QApplication>

#include "display/WindowHandles.h"
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerLayout.h"
#include "display/viewer/ViewerPainter.h"
#include "display/viewer/ViewerWidget.h"
#include "display/viewer/ViewerWorkers.h"

namespace tq::display {

LiveHandles<TqViewerRec>& LiveViewers() {
  static auto* viewers = new LiveHandles<TqViewerRec>;
  return *viewers;
}

TqResult CreateViewer(TqWnd parent, ViewerNotifyProc notify, void* user, TqViewer* out) {
  QWidget* parentWidget = LiveWidget(parent);
  if (!parentWidget) return TQ_E_BAD_ARGUMENT;
  auto viewer = std::make_shared<TqViewerRec>();
  viewer->parentWnd = parentWidget;
  viewer->ownerThread = QThread::currentThread();
  auto* widget = new ViewerWidget(parentWidget, viewer);
  if (!widget->parentWidget()) {
    delete widget;
    return TQ_E_FAILED;
  }
  {
    std::lock_guard lock(viewer->overlayLock);
    viewer->widget = widget;
    viewer->sceneBitmap = QImage(1, 1, QImage::Format_RGB32);
    viewer->paintBitmap = viewer->sceneBitmap;
  }
  widget->setGeometry(-1, -1, 1, 1);
  widget->show();
  viewer->notifyProc = notify;
  viewer->notifyUser = user;
  RepaintViewer(*viewer);
  LiveViewers().Add(viewer);
  *out = viewer.get();
  return TQ_OK;
}

void DestroyViewer(TqViewerRec& viewer) {
  // Keeps the record alive to the end of this function, whoever else lets go.
  const std::shared_ptr<TqViewerRec> keep = LiveViewers().Remove(&viewer);
  StopViewerWorkers(viewer);
  ClearViewerFrames(viewer);
  {
    std::lock_guard lock(viewer.frameLock);
    viewer.watermarks.clear();
  }
  ViewerWidget* widget = nullptr;
  {
    std::lock_guard lock(viewer.overlayLock);
    widget = viewer.widget;
    viewer.widget = nullptr;
    viewer.paintBitmap = QImage();
    viewer.sceneBitmap = QImage();
    viewer.paintScratch.reset();
  }
  // A full-screen window goes back under its parent before it goes: Qt lets
  // go of a widget in its ancestors' focus records only along the parents it
  // has when it is deleted, and the parent may still name it from its time
  // inside.
  if (widget && widget->isWindow() && viewer.parentWnd) widget->setParent(viewer.parentWnd.data(), Qt::Widget);
  if (widget) widget->Dispose();
  viewer.parentWnd = nullptr;
  viewer.notifyProc = nullptr;
  viewer.foreText.clear();
  viewer.foreIcon.reset();
  viewer.foreImage.reset();
  viewer.backImage.reset();
}

void RepaintViewer(TqViewerRec& viewer) {
  std::lock_guard lock(viewer.overlayLock);
  RedrawViewer(viewer, true);
}

void SetViewerStretch(TqViewerRec& viewer, int32_t stretch) {
  viewer.stretch = stretch;
  {
    std::lock_guard lock(viewer.overlayLock);
    const TqImageRec* frame = viewer.displayFrame.get();
    const Fit fit = FitViewerRect(ViewerClient(viewer), stretch, frame ? frame->width : 0, frame ? frame->height : 0);
    viewer.viewRect = fit.rect;
    viewer.viewValid = fit.valid;
    viewer.flashOn = 0;
    viewer.zoomBadgeOn = 0;
    ResetViewerRoiEdit(viewer);
    if (viewer.widget) viewer.widget->RefreshCursor();
    RedrawViewer(viewer, true);
  }
  NotifyViewer(viewer, TQ_VIEWER_EVENT_LAYOUT, 0);
}

void SetViewerVisible(TqViewerRec& viewer, bool visible) {
  // On the window thread the window cannot go meanwhile, and showing it may
  // lay it out and call back: no lock is held then.
  if (QThread::currentThread() == viewer.ownerThread) {
    if (viewer.widget) viewer.widget->setVisible(visible);
    return;
  }
  std::lock_guard lock(viewer.overlayLock);
  if (ViewerWidget* widget = viewer.widget) widget->Run([widget, visible] { widget->setVisible(visible); });
}

void MoveViewer(TqViewerRec& viewer, const TqRect& rect) {
  ViewerWidget* widget = viewer.widget;  // window thread: only it changes the pointer and the flag
  if (!widget) return;
  const QRect place(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // In full screen the window is out of its parent, and a new geometry would
  // also drop its full-screen state: the place in the parent (which its
  // owner lays out again whenever the parent's size changes, even hidden)
  // is where it goes back to.
  if (viewer.fullScreen) {
    viewer.input.savedPlacement = place;
    return;
  }
  widget->setGeometry(place);
  widget->update();
}

}  // namespace tq::display
