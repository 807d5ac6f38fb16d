#pragma once
// How and where the main window stood when full screen began, and bringing
// it back so when full screen ends, whatever road the window took to that
// state (its own buttons, the window manager's, a task bar restoring it
// after a minimise).
#include <QRect>
#include <QWidget>

namespace scanner {

// The available area (the screen less the panels the manager keeps) of the
// monitor that holds the window, the primary one when none does; empty
// without a screen.
QRect WorkAreaOf(const QWidget& window);
// Gives the window `place` fitted into that area (FitToWorkArea); a minimum
// size the area cannot hold is lowered to it.
void PlaceInWorkArea(QWidget& window, const QRect& place);

class SavedPlacement {
 public:
  // The state the window system reports for the window now, not the one
  // the program last asked for.
  static SavedPlacement Of(const QWidget& window);
  // Shows the window again in that state and place, activated; a normal
  // window's place is fitted into the work area as it is now (the screen
  // may have become smaller meanwhile).
  void Restore(QWidget& window) const;

 private:
  bool maximised_ = false;
  QRect place_;
};

}  // namespace scanner
