/*
 * These are frameless, always-on-top tool windows that take no focus and show without activating.
 * They start hidden at a fixed size, and each draws its skin layout. On show, each one takes the
 * viewer's current top-level window as its transient owner and drops it on hide. The toolbar turns
 * click notifications into ViewerOps calls by sender name and turns its "custom" option into
 * region editing. The capture overlay runs its callback when its button is clicked.
 */
#include "app/toolbar/Overlays.h"

#include <QWindow>
#include <map>

#include "app/viewer/ViewerOps.h"

namespace scanner {

OverlayWindow::OverlayWindow(QWidget* mainWindow, QWidget* viewerWindow, const QString& windowClass,
                             const QString& layout, const QSize& size)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      skin_(this, layout, this),
      viewerWindow_(viewerWindow) {
  setObjectName(windowClass);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(size);
  // It stays hidden until its owner shows it.
  hide();
}

void OverlayWindow::showEvent(QShowEvent* event) {
  // The QPointer becomes null once the viewer's widget is destroyed; the overlay then shows with
  // no owner.
  QWindow* owner = viewerWindow_ ? viewerWindow_->window()->windowHandle() : nullptr;
  if (owner && windowHandle()) windowHandle()->setTransientParent(owner);
  QWidget::showEvent(event);
}

void OverlayWindow::hideEvent(QHideEvent* event) {
  // The full-screen window it belonged to goes away when full screen ends.
  if (windowHandle()) windowHandle()->setTransientParent(nullptr);
  QWidget::hideEvent(event);
}

ToolBarOverlay::ToolBarOverlay(QWidget* mainWindow, QWidget* viewerWindow, ViewerOps& ops)
    : OverlayWindow(mainWindow, viewerWindow, "TqScannerToolBar", "tool_bar", QSize(322, 42)), ops_(ops) {}

void ToolBarOverlay::Notify(const Notification& n) {
  using Operation = bool (ViewerOps::*)();
  // The map is built on the first call, and any sender not listed here is ignored.
  static const std::map<QString, Operation> kClicks = {
      {"zoomin", &ViewerOps::ZoomIn},         {"zoomout", &ViewerOps::ZoomOut},
      {"rotateleft", &ViewerOps::RotateLeft}, {"rotateright", &ViewerOps::RotateRight},
      {"mirror", &ViewerOps::Mirror},         {"exit_fullscreen", &ViewerOps::ExitFullScreen},
  };
  if (n.type == "click") {
    // The operation's returned state is not used here.
    if (const auto click = kClicks.find(n.sender); click != kClicks.end()) (ops_.*click->second)();
  } else if (n.type == "selectchanged" && n.sender == "custom") {
    // The option shows the state EnableCustomRoi returns, which is the one asked for.
    SetCustom(ops_.EnableCustomRoi(n.value != 0));
  }
}

CaptureOverlay::CaptureOverlay(QWidget* mainWindow, QWidget* viewerWindow, std::function<void()> capture)
    : OverlayWindow(mainWindow, viewerWindow, "TqScannerCapture", "capture", QSize(182, 70)), capture_(std::move(capture)) {}

void CaptureOverlay::Notify(const Notification& n) {
  // Clicks from any other sender, or with no callback set, do nothing.
  if (n.type == "click" && n.sender == "capture" && capture_) capture_();
}

}  // namespace scanner
