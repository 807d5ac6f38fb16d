#pragma once
// The one thread on which a THFace back-end makes every engine call: a slot
// hands its work over and waits for it to be done, so the engines only ever
// see one thread and one call at a time.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tq {

class FaceRequestThread {
 public:
  FaceRequestThread() : thread_([this] { Serve(); }) {}
  ~FaceRequestThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  FaceRequestThread(const FaceRequestThread&) = delete;
  FaceRequestThread& operator=(const FaceRequestThread&) = delete;

  // Runs `work` on the thread and waits for it; one request at a time.
  // What the work throws (memory that ran out) is thrown here, to the
  // caller, as if the work had run on the caller's thread.
  void Run(const std::function<void()>& work) {
    std::lock_guard request(requestMutex_);
    std::unique_lock lock(mutex_);
    pending_ = &work;
    wake_.notify_all();
    done_.wait(lock, [this] { return pending_ == nullptr; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || pending_ != nullptr; });
      if (pending_) {
        const std::function<void()>* work = pending_;
        lock.unlock();
        std::exception_ptr failure;
        try {
          (*work)();
        } catch (...) {
          failure = std::current_exception();
        }
        lock.lock();
        failure_ = std::move(failure);
        pending_ = nullptr;
        done_.notify_all();
      } else if (stop_) {
        return;
      }
    }
  }

  std::mutex requestMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* pending_ = nullptr;
  std::exception_ptr failure_;  // what the last work threw
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tq
