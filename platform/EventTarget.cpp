/*
 * Carries messages and timer requests from any thread to an EventTarget's owner thread as custom
 * Qt events posted through HandOverEvent, and runs the handler from event() on that thread. Send
 * from another thread posts a MessageEvent that points at a PendingSend on the sender's stack,
 * then blocks. The event answers it with the handler's result, or with 0 when it is deleted
 * unhandled. The timers_ map, from component id to Qt timer id, is touched only on the owner
 * thread; other threads queue a TimerRequestEvent instead.
 */
#include "platform/EventTarget.h"

#include "platform/EventHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

// Registered once at static initialization; registerEventType hands out distinct numbers, so these
// cannot clash with Qt's own types.
const auto kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto kTimerRequestEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A sender on another thread waits here for the owner to answer.
struct PendingSend {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  intptr_t result = 0;

  void Answer(intptr_t value) {
    // Notified under the lock: the waiter (and this record on its stack)
    // cannot go away before the notification is complete.
    std::lock_guard<std::mutex> lock(mutex);
    result = value;
    done = true;
    answered.notify_all();
  }
};

class MessageEvent : public QEvent {
 public:
  MessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam, PendingSend* pending = nullptr)
      : QEvent(kMessageEvent), message(message), wParam(wParam), lParam(lParam), pending_(pending) {}
  // A send whose target is destroyed before handling it is answered with 0.
  ~MessageEvent() override {
    if (pending_) pending_->Answer(0);
  }
  void Answer(intptr_t value) {
    if (pending_) pending_->Answer(value);
    // Cleared so that the destructor, run when Qt deletes the handled event, does not answer the
    // same send again with 0.
    pending_ = nullptr;
  }
  const uint32_t message;
  const uintptr_t wParam;
  const intptr_t lParam;

 private:
  PendingSend* pending_;
};

// Starting or stopping a timer, asked from another thread.
struct TimerRequestEvent : QEvent {
  TimerRequestEvent(uint32_t id, int intervalMs, bool start)
      : QEvent(kTimerRequestEvent), id(id), intervalMs(intervalMs), start(start) {}
  const uint32_t id;
  const int intervalMs;
  const bool start;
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
  HandOverEvent(this, new MessageEvent(message, wParam, lParam));
}

intptr_t EventTarget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // On the owner thread the handler is called directly; waiting here for its own event loop would
  // never return.
  if (OnOwnerThread()) return Deliver(message, wParam, lParam);
  PendingSend pending;
  HandOverEvent(this, new MessageEvent(message, wParam, lParam, &pending));
  std::unique_lock<std::mutex> lock(pending.mutex);
  // The predicate covers spurious wakeups and an answer that arrived before the wait began.
  pending.answered.wait(lock, [&] { return pending.done; });
  return pending.result;
}

bool EventTarget::event(QEvent* event) {
  TakeEventHandOver();
  if (event->type() == kTimerRequestEvent) {
    const auto* request = static_cast<TimerRequestEvent*>(event);
    if (request->start)
      StartTimerHere(request->id, request->intervalMs);
    else
      KillTimerHere(request->id);
    return true;
  }
  // Any other event, Qt's timer events included, goes to QObject, which dispatches it to
  // timerEvent and the rest.
  if (event->type() != kMessageEvent) return QObject::event(event);
  auto* posted = static_cast<MessageEvent*>(event);
  posted->Answer(Deliver(posted->message, posted->wParam, posted->lParam));
  return true;
}

void EventTarget::timerEvent(QTimerEvent* event) {
  // Maps the Qt timer id back to the component's id. A Qt id that is not in the map is ignored.
  const auto found = std::find_if(timers_.begin(), timers_.end(),
                                  [&](const auto& entry) { return entry.second == event->timerId(); });
  if (found == timers_.end()) return;
  Deliver(kTimerMessage, found->first, 0);
}

void EventTarget::StartTimerHere(uint32_t id, int intervalMs) {
  // Killing first makes SetTimer on a running id a restart, not a second Qt timer for the same id.
  KillTimerHere(id);
  // An interval of -5 becomes 0, which fires on each pass of the event loop. startTimer gives 0 on
  // failure, and then the id is left unset, so HasTimer reports false.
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
    HandOverEvent(this, new TimerRequestEvent(id, intervalMs, true));
}

void EventTarget::KillTimer(uint32_t id) {
  if (OnOwnerThread())
    KillTimerHere(id);
  else
    HandOverEvent(this, new TimerRequestEvent(id, 0, false));
}

}  // namespace platform
