#pragma once
// How and where the main window stood when full screen began, and bringing
// it back so when full screen ends, whatever road the window took to that
// state (its own buttons, the window manager's, a task bar restoring it
// after a minimise).
#include <QRect>
#include <QWidget>

namespace scanner {

class SavedPlacement {
 public:
  // The state the window system reports for the window now, not the one
  // the program last asked for.
  static SavedPlacement Of(const QWidget& window);
  // Shows the window again in that state and place, activated.
  void Restore(QWidget& window) const;

 private:
  bool maximised_ = false;
  QRect place_;
};

}  // namespace scanner
