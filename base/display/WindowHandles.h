#pragma once
// TqWnd is the address of a QWidget. Windows live on the GUI thread: every
// function here that looks at widgets must run there.
#include <QWidget>

#include "TqBase.h"

namespace tq::display {

inline TqWnd HandleOf(QWidget* widget) { return reinterpret_cast<TqWnd>(widget); }

// The widget behind a handle, or null when the handle names no live widget
// (never dereferenced then). GUI thread only.
QWidget* LiveWidget(TqWnd handle);

// True while a GUI application object exists and is fully made (windows can
// be made).
bool HasGuiApplication();
// True on the thread of the GUI application object (false without one).
bool OnGuiThread();

// The checks of every export that makes a window, after the common ones:
// 1 without a GUI application, 6 off its thread.
TqResult WindowMakingThread();

}  // namespace tq::display
