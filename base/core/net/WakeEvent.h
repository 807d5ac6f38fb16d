#pragma once
// A counter that a network thread polls beside its sockets and any thread
// signals: the way to stop or wake a thread blocked in poll, since closing
// or shutting down a socket another thread waits on does not reliably wake
// it (and a listener out of descriptors is never waited on at all).
namespace tq {

class WakeEvent {
 public:
  // Without a descriptor left, Valid() is false; owners refuse to start.
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // For poll (POLLIN once signalled).
  int Fd() const { return fd_; }
  // Any thread; never blocks.
  void Signal();
  // Takes back what was signalled, so the next poll waits again.
  void Reset();

 private:
  int fd_;
};

}  // namespace tq
