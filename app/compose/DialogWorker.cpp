#include "app/compose/DialogWorker.h"

#include <QEvent>
#include <QWidget>

namespace scanner {

DialogWorker::DialogWorker(QWidget& window) {
  if (QWidget* owner = window.parentWidget()) {
    owner_ = owner->window();
    owner_->installEventFilter(this);
  }
}

void DialogWorker::Start(std::function<void()> work, std::function<void()> done) {
  if (Running()) return;
  thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
    work();
    Post([this, done] {
      if (!Running()) return;
      Join();
      done();
    });
  });
}

void DialogWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void DialogWorker::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool DialogWorker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && event->type() == QEvent::Close && Running()) {
    if (ownerClosing_) ownerClosing_();
    Join();
  }
  return false;
}

}  // namespace scanner
