#include "display/WindowHandles.h"

#include <QApplication>

namespace tq::display {

QWidget* LiveWidget(TqWnd handle) {
  if (!handle) return nullptr;
  // Compared by address only: a stale pointer is never followed.
  const auto* wanted = reinterpret_cast<const QWidget*>(handle);
  for (QWidget* widget : QApplication::allWidgets())
    if (widget == wanted) return widget;
  return nullptr;
}

bool OnGuiThread() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && app->thread() == QThread::currentThread();
}

}  // namespace tq::display

#include "display/WindowMessage.h"

QEvent::Type tq::display::WindowMessage::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
