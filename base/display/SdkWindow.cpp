#include "display/SdkWindow.h"

#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/EventHandOver.h"

namespace tq::display {
namespace {

const auto kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MessageEvent : QEvent {
  MessageEvent(uint32_t message, uintptr_t wParam) : QEvent(kMessageEvent), message(message), wParam(wParam) {}
  const uint32_t message;
  const uintptr_t wParam;
};

// Tells a waiting caller that its work ran, or was dropped with the event.
struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  void Finish() {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  }
};

struct CallEvent : QEvent {
  CallEvent(std::function<void()> work, std::shared_ptr<Completion> completion)
      : QEvent(kCallEvent), work(std::move(work)), completion(std::move(completion)) {}
  ~CallEvent() override {
    if (completion) completion->Finish();
  }
  std::function<void()> work;
  std::shared_ptr<Completion> completion;
};

}  // namespace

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
  if (thread() == QThread::currentThread()) return work();
  auto completion = std::make_shared<Completion>();
  platform::HandOverEvent(this, new CallEvent(std::move(work), completion));
  std::unique_lock lock(completion->mutex);
  completion->done.wait(lock, [&] { return completion->finished; });
}

bool SdkWindow::event(QEvent* event) {
  platform::TakeEventHandOver();
  if (event->type() == kMessageEvent) {
    const auto* message = static_cast<MessageEvent*>(event);
    OnMessage(message->message, message->wParam);
    return true;
  }
  if (event->type() == kCallEvent) {
    static_cast<CallEvent*>(event)->work();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace tq::display
