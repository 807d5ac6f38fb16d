#include "display/WindowHandles.h"

#include <QApplication>
#include <QThread>

#include "platform/Application.h"

namespace tq::display {

QWidget* LiveWidget(TqWnd handle) {
  // No widget outlives or precedes the application object.
  if (!handle || !HasGuiApplication()) return nullptr;
  // Compared by address only: a stale pointer is never followed.
  const auto* wanted = reinterpret_cast<const QWidget*>(handle);
  for (QWidget* widget : QApplication::allWidgets())
    if (widget == wanted) return widget;
  return nullptr;
}

bool HasGuiApplication() { return qobject_cast<QApplication*>(platform::ReadyApplication()) != nullptr; }

TqResult WindowMakingThread() {
  if (!HasGuiApplication()) return TQ_E_FAILED;
  return OnGuiThread() ? TQ_OK : TQ_E_WRONG_THREAD;
}

bool OnGuiThread() {
  auto* app = qobject_cast<QApplication*>(platform::ReadyApplication());
  return app && app->thread() == QThread::currentThread();
}

}  // namespace tq::display

