#include "app/compose/DialogWorker.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>
#include <atomic>

namespace scanner {
namespace {

// How soon a message reaches the window.
constexpr int kDeliveryMilliseconds = 10;

// The mailbox's lock: a few instructions are ever done under it.
class MailboxLock {
 public:
  explicit MailboxLock(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~MailboxLock() { flag_.clear(std::memory_order_release); }
  MailboxLock(const MailboxLock&) = delete;
  MailboxLock& operator=(const MailboxLock&) = delete;

 private:
  std::atomic_flag& flag_;
};

}  // namespace

DialogWorker::DialogWorker(QWidget& window, MessageHandler onMessage) : onMessage_(std::move(onMessage)) {
  if (QWidget* owner = window.parentWidget()) {
    owner_ = owner->window();
    owner_->installEventFilter(this);
  }
}

void DialogWorker::Start(std::function<void()> work) {
  if (Running()) return;
  delivery_.start(kDeliveryMilliseconds, this);
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    Post(kWorkerDone);
  });
}

void DialogWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void DialogWorker::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const MailboxLock hold(mailboxLock_);
  mailbox_.push_back({message, wParam, lParam});
}

void DialogWorker::timerEvent(QTimerEvent* event) {
  if (event->timerId() == delivery_.timerId()) Deliver();
  else QObject::timerEvent(event);
}

void DialogWorker::Deliver() {
  // One at a time: a handler may close the window and end the delivery.
  while (delivery_.isActive()) {
    Message next{};
    {
      const MailboxLock hold(mailboxLock_);
      if (mailbox_.empty()) return;
      next = mailbox_.front();
      mailbox_.pop_front();
    }
    if (next.message == kWorkerDone) {
      delivery_.stop();
      // Joined by another road already: the window has closed with the
      // code it had then.
      if (!Running()) return;
      Join();
    }
    onMessage_(next.message, next.wParam, next.lParam);
  }
}

bool DialogWorker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && event->type() == QEvent::Close && Running()) {
    if (ownerClosing_) ownerClosing_();
    Join();
  }
  return false;
}

}  // namespace scanner
