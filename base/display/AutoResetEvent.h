#pragma once
// An event that wakes one waiter and resets itself: what a worker waits on
// between rounds, and what the window sets once it has handled a result.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tq::display {

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool signalled = false) : signalled_(signalled) {}

  void Set() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    changed_.notify_one();
  }

  // True when the event was set within the time (and is reset again).
  bool Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

}  // namespace tq::display
