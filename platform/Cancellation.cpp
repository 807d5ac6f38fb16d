#include "platform/Cancellation.h"

#include <pthread.h>

namespace platform {
namespace {

// Whether the outermost hold on this thread found cancels enabled.
thread_local bool t_cancellable = false;

}  // namespace

CancelHold::CancelHold() noexcept {
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
  if (previous_ == PTHREAD_CANCEL_ENABLE) t_cancellable = true;
}

CancelHold::~CancelHold() {
  if (previous_ == PTHREAD_CANCEL_ENABLE) t_cancellable = false;
  // Once a cancel has acted (this runs as the thread unwinds), enabling
  // again acts nothing more.
  pthread_setcancelstate(previous_, nullptr);
}

CancelWindow::CancelWindow() noexcept : open_(t_cancellable) {
  if (open_) pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
}

CancelWindow::~CancelWindow() {
  if (open_) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

void ActPendingCancel() {
  const CancelWindow window;
  pthread_testcancel();
}

}  // namespace platform
