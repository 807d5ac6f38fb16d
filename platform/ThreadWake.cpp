#include "platform/ThreadWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

namespace platform {

ThreadWake::ThreadWake(std::function<void()> onWake) : onWake_(std::move(onWake)) {
  fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

ThreadWake::~ThreadWake() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void ThreadWake::Wake() {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter (never in practice) still leaves the owner woken.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void ThreadWake::Drain() {
  uint64_t count = 0;
  if (::read(fd_, &count, sizeof count) != sizeof count) return;
  // A copy: the call may destroy this object.
  const std::function<void()> onWake = onWake_;
  onWake();
}

}  // namespace platform
