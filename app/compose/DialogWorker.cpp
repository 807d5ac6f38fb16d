#include "app/compose/DialogWorker.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

namespace scanner {
namespace {

// How soon a message reaches the window.
constexpr int kDeliveryMilliseconds = 10;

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
  const std::lock_guard<std::mutex> hold(mailboxLock_);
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
      const std::lock_guard<std::mutex> hold(mailboxLock_);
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
