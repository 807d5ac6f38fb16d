/*
 * Private messages and cross-thread calls reach the window as custom QEvents handed over through
 * platform::HandOverEvent, and event() unpacks them on the window's thread. A call that someone
 * may wait for carries a CallCompletion that it shares with the PendingCall returned to the
 * caller. The event's destructor reports through it whether the work ran, so a waiter also wakes
 * when the event is destroyed without having been delivered. Run and RunAndWait do the work
 * directly when they are already on the window's thread.
 */
#include "display/SdkWindow.h"

#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/EventHandOver.h"

namespace tq::display {
namespace {

// Each registered type is unique in the process, so these two cannot clash with other custom
// events; event() tells messages from calls by them.
const auto kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MessageEvent : QEvent {
  MessageEvent(uint32_t message, uintptr_t wParam) : QEvent(kMessageEvent), message(message), wParam(wParam) {}
  const uint32_t message;
  const uintptr_t wParam;
};

// completion is null for Run, where nobody waits.
struct CallEvent : QEvent {
  CallEvent(std::function<void()> work, std::shared_ptr<CallCompletion> completion)
      : QEvent(kCallEvent), work(std::move(work)), completion(std::move(completion)) {}
  ~CallEvent() override;
  std::function<void()> work;
  std::shared_ptr<CallCompletion> completion;
  // Set by event() only after work has returned; the destructor reads it, so a dropped event
  // reports false.
  bool ran = false;
};

}  // namespace

// Tells a waiting caller that its work ran, or was dropped with the event.
struct CallCompletion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
  // Both flags are written under the mutex, so Wait's predicate sees them together.
  void Finish(bool workRan) {
    std::lock_guard lock(mutex);
    finished = true;
    ran = workRan;
    done.notify_all();
  }
};

namespace {
// Runs whether or not the event was delivered, which is what lets Wait return when the window
// drops its events.
CallEvent::~CallEvent() {
  if (completion) completion->Finish(ran);
}
}  // namespace

// The predicate covers a Finish that came before Wait and any spurious wake-up.
bool PendingCall::Wait() const {
  if (!completion_) return false;
  std::unique_lock lock(completion_->mutex);
  completion_->done.wait(lock, [&] { return completion_->finished; });
  return completion_->ran;
}

void SdkWindow::PostMessage(uint32_t message, uintptr_t wParam) {
  platform::HandOverEvent(this, new MessageEvent(message, wParam));
}

void SdkWindow::Run(std::function<void()> work) {
  if (thread() == QThread::currentThread())
    work();
  else
    platform::HandOverEvent(this, new CallEvent(std::move(work), nullptr));
}

void SdkWindow::RunAndWait(std::function<void()> work) {
  // Queueing and then waiting here would block the event loop that must run the work, so the work
  // runs at once.
  if (thread() == QThread::currentThread()) return work();
  Queue(std::move(work)).Wait();
}

PendingCall SdkWindow::Queue(std::function<void()> work) {
  auto completion = std::make_shared<CallCompletion>();
  platform::HandOverEvent(this, new CallEvent(std::move(work), completion));
  return PendingCall(std::move(completion));
}

bool SdkWindow::event(QEvent* event) {
  platform::TakeEventHandOver();
  if (event->type() == kMessageEvent) {
    const auto* message = static_cast<MessageEvent*>(event);
    OnMessage(message->message, message->wParam);
    return true;
  }
  if (event->type() == kCallEvent) {
    auto* call = static_cast<CallEvent*>(event);
    call->work();
    call->ran = true;
    return true;
  }
  return QWidget::event(event);
}

}  // namespace tq::display
