#pragma once
// A host thread cancelled (pthread_cancel) while it is inside the SDK.
//
// Work of the SDK is no cancellation point: it calls many functions that
// are (writes, closes in destructors, waits inside libraries written in C),
// and a thread ended at one of those would leave a lock held, a library
// half-way or a destructor unwound. So a call into the SDK holds the
// caller's cancel off (CancelHold), and a cancel that comes meanwhile acts
// at the thread's next cancellation point after the call has returned.
// Only a wait that can last (for a FIFO's reader, for a silent server) lets
// it act (CancelWindow), in a frame of our own: the thread then ends there,
// and the frames it unwinds release what they hold.
namespace platform {

// Holds off the calling thread's cancel while it lives, and puts back the
// thread's own setting after. Holds nest.
class CancelHold {
 public:
  CancelHold() noexcept;
  ~CancelHold();
  CancelHold(const CancelHold&) = delete;
  CancelHold& operator=(const CancelHold&) = delete;

 private:
  int previous_ = 0;
};

// While it lives, a cancel held off by a CancelHold acts, when the thread
// had cancels enabled before the hold; on any other thread it does nothing.
// Only around a blocking call made directly in the frame that owns it (no
// frame of a C library or a noexcept function between): the cancel unwinds
// from there.
class CancelWindow {
 public:
  CancelWindow() noexcept;
  ~CancelWindow();
  CancelWindow(const CancelWindow&) = delete;
  CancelWindow& operator=(const CancelWindow&) = delete;

 private:
  bool open_ = false;
};

// Acts a cancel that came meanwhile, as a CancelWindow around nothing
// (pthread_testcancel): for waits that cannot be made in our own frame and
// are taken in short steps instead.
void ActPendingCancel();

}  // namespace platform
