/*
 * Turns SIGINT, SIGTERM and SIGHUP into a call of onQuit_ on the event loop. The handler only
 * writes one byte into a nonblocking pipe, and a socket notifier on the read end drains it and
 * makes the call. The pipe ends and saved handlers are file-wide, so an object made while another
 * is live stays inactive.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace scanner {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> writeEnd{-1};
int readEnd = -1;
struct sigaction previous[std::size(kSignals)];

void OnSignal(int) {
  // write may change errno, and the interrupted code may still read it.
  const int saved = errno;
  const int fd = writeEnd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
  int fds[2];
  if (writeEnd.load() >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd = fds[0];
  writeEnd = fds[1];
  notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Every pending byte is drained, so signals arriving together give one call.
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
    if (onQuit_) onQuit_();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  // exchange sets writeEnd to -1 before the pipe closes, so a late signal writes nothing.
  const int fd = writeEnd.exchange(-1);
  close(fd);
  close(readEnd);
  readEnd = -1;
}

}  // namespace scanner
