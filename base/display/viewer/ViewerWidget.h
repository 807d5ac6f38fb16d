#pragma once
// The viewer window ("ViewerWnd"): a child widget that shows the record's
// finished picture and turns window events (size, posted messages, timers)
// into calls on the record. It holds the record weakly: once the viewer is
// destroyed, events that are still on their way do nothing.
#include <QBasicTimer>
#include <map>
#include <memory>

#include "display/SdkWindow.h"
#include "display/viewer/ViewerRecord.h"

namespace tq::display {

class ViewerWidget : public SdkWindow {
 public:
  ViewerWidget(QWidget* parent, std::weak_ptr<TqViewerRec> record);
  ~ViewerWidget() override;

  // Starts (or restarts) window timer `id`; from another thread the request
  // is carried to the window thread.
  void StartTimer(int id, int intervalMs);
  void StopTimer(int id);

  // Chooses the cursor again for the pointer's place and the current
  // geometry. Window thread.
  void RefreshCursor();

  // While the window is full screen: it covers the whole of its screen again
  // whenever that screen changes size or the window is moved to another
  // screen (a resolution changed, a monitor unplugged). Window thread.
  void CoverScreen();
  void StopCoveringScreen();

  // Lets go of the record and deletes the window, at once or, when called
  // from inside one of the window's own handlers, once that handler returns.
  void Dispose();

 protected:
  void OnMessage(uint32_t message, uintptr_t wParam) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::shared_ptr<TqViewerRec> Record() const { return record_.lock(); }
  void OnTimer(TqViewerRec& viewer, int id);

  std::weak_ptr<TqViewerRec> record_;
  std::map<int, QBasicTimer> timers_;
  int handlerDepth_ = 0;
  // The left button went down in the window and has not come up yet (the
  // window holds the mouse meanwhile).
  bool leftHeld_ = false;
  // Minimised while full screen, and not given back yet.
  bool minimisedInFullScreen_ = false;
  QMetaObject::Connection screenResized_;
  QMetaObject::Connection screenSwitched_;
};

}  // namespace tq::display
