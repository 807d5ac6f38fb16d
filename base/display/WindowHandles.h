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

// True on the thread of the GUI application object (false without one).
bool OnGuiThread();

// Runs `work` on the widget's thread: at once when called there, else as a
// queued call that is dropped if the widget goes first. Never blocks.
template <typename Work>
void RunOnWidgetThread(QWidget* widget, Work&& work);

}  // namespace tq::display

#include <QMetaObject>
#include <QThread>

template <typename Work>
void tq::display::RunOnWidgetThread(QWidget* widget, Work&& work) {
  if (widget->thread() == QThread::currentThread())
    work();
  else
    QMetaObject::invokeMethod(widget, std::forward<Work>(work), Qt::QueuedConnection);
}
