#include "platform/EventTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>

namespace platform {
namespace {

QEvent::Type MessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class MessageEvent : public QEvent {
 public:
  MessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
      : QEvent(MessageEventType()), message(message), wParam(wParam), lParam(lParam) {}
  const uint32_t message;
  const uintptr_t wParam;
  const intptr_t lParam;
};

}  // namespace

EventTarget::EventTarget(Handler handler) : handler_(std::move(handler)) {}

EventTarget::~EventTarget() = default;

bool EventTarget::OnOwnerThread() const { return thread() == QThread::currentThread(); }

intptr_t EventTarget::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A copy, because the handler may destroy this target (and handler_).
  Handler handler = handler_;
  return handler ? handler(message, wParam, lParam) : 0;
}

void EventTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
}

intptr_t EventTarget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (OnOwnerThread()) return Deliver(message, wParam, lParam);
  intptr_t result = 0;
  QMetaObject::invokeMethod(
      this, [&] { result = Deliver(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
  return result;
}

bool EventTarget::event(QEvent* event) {
  if (event->type() != MessageEventType()) return QObject::event(event);
  const auto* posted = static_cast<MessageEvent*>(event);
  Deliver(posted->message, posted->wParam, posted->lParam);
  return true;
}

void EventTarget::timerEvent(QTimerEvent* event) {
  const auto found = std::find_if(timers_.begin(), timers_.end(),
                                  [&](const auto& entry) { return entry.second == event->timerId(); });
  if (found == timers_.end()) return;
  Deliver(kTimerMessage, found->first, 0);
}

void EventTarget::StartTimerHere(uint32_t id, int intervalMs) {
  KillTimerHere(id);
  const int qtId = startTimer(std::max(intervalMs, 0));
  if (qtId != 0) timers_[id] = qtId;
}

void EventTarget::KillTimerHere(uint32_t id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  killTimer(found->second);
  timers_.erase(found);
}

void EventTarget::SetTimer(uint32_t id, int intervalMs) {
  if (OnOwnerThread())
    StartTimerHere(id, intervalMs);
  else
    QMetaObject::invokeMethod(this, [this, id, intervalMs] { StartTimerHere(id, intervalMs); }, Qt::QueuedConnection);
}

void EventTarget::KillTimer(uint32_t id) {
  if (OnOwnerThread())
    KillTimerHere(id);
  else
    QMetaObject::invokeMethod(this, [this, id] { KillTimerHere(id); }, Qt::QueuedConnection);
}

}  // namespace platform
