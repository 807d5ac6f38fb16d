#include "app/viewer/SavedPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/FrameLayout.h"

namespace scanner {
namespace {

Qt::WindowStates ReportedState(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle ? handle->windowStates() : window.windowState();
}

// A window minimised by the program keeps "start iconic" in the hints it
// gives the window manager, and a task bar that restores it changes the
// state without the hints: hidden and shown again, the window would come
// back minimised. Qt writes the hint afresh with each change of state that
// the program makes, so one is made, and undone, while the window is hidden
// and the manager does not act on it.
void ClearStartIconicHint(QWidget& window, Qt::WindowStates state) {
  QWindow* handle = window.windowHandle();
  if (!handle || window.isVisible()) return;
  handle->setWindowStates(state ^ Qt::WindowMaximized);
  handle->setWindowStates(state);
}

}  // namespace

QRect WorkAreaOf(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void PlaceInWorkArea(QWidget& window, const QRect& place) {
  const QRect work = WorkAreaOf(window);
  if (work.isEmpty()) {
    window.setGeometry(place);
    return;
  }
  window.setMinimumSize(window.minimumSize().boundedTo(work.size()));
  window.setGeometry(FitToWorkArea(place, work));
}

SavedPlacement SavedPlacement::Of(const QWidget& window) {
  SavedPlacement placement;
  placement.maximised_ = ReportedState(window).testFlag(Qt::WindowMaximized);
  placement.place_ = window.geometry();
  return placement;
}

void SavedPlacement::Restore(QWidget& window) const {
  const Qt::WindowStates state = maximised_ ? Qt::WindowMaximized : Qt::WindowNoState;
  ClearStartIconicHint(window, state);
  // The manager places a maximised window itself; a normal one goes back to
  // where it stood (the manager may have moved it while it was hidden), as
  // much of that as the screen holds now.
  if (!maximised_) PlaceInWorkArea(window, place_);
  window.setWindowState(state);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace scanner
