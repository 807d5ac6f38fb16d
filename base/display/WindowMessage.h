#pragma once
// A private message posted to one of the SDK's windows from any thread: its
// number and one parameter. The window handles messages in posting order.
#include <QEvent>
#include <cstdint>

namespace tq::display {

class WindowMessage : public QEvent {
 public:
  static QEvent::Type EventType();
  WindowMessage(uint32_t message, uintptr_t wParam) : QEvent(EventType()), message(message), wParam(wParam) {}
  const uint32_t message;
  const uintptr_t wParam;
};

}  // namespace tq::display
