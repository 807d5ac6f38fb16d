#pragma once
// A wake-up from worker threads to the thread that owns it, through an
// eventfd that the owner's event loop watches. Workers touch nothing of the
// owner's but the descriptor, so no queue is shared between threads; wakes
// that arrive before the owner runs are merged into one call.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

class ThreadWake : public QObject {
  Q_OBJECT

 public:
  // Owned by the calling thread, which must run a Qt event loop; onWake is
  // called there. Without an eventfd (no descriptors left) wakes are lost.
  explicit ThreadWake(std::function<void()> onWake);
  ~ThreadWake() override;

  // Any thread; never blocks.
  void Wake();

 private:
  void Drain();

  std::function<void()> onWake_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
