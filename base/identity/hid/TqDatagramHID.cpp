#include "identity/hid/TqDatagramHID.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "identity/hid/HidCommandId.h"

namespace tq {
namespace {

void Signal(int wake) {
  const uint64_t one = 1;
  if (wake >= 0) (void)!write(wake, &one, sizeof one);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Waits until `fd` is ready for `events` or `wake` fires; false on the wake
// or a failed wait.
bool WaitReady(int fd, short events, int wake) {
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents) return true;
  }
}

}  // namespace

void TqPrese::AddListener(TqApp* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TqPrese::RemoveListener(TqApp* listener) { listeners_.remove(listener); }

void TqPrese::NotifyListeners(const unsigned char* data, int length) {
  for (TqApp* listener : listeners_) listener->OnDatagram(data, length);
}

TqDatagramHID::~TqDatagramHID() { Close(); }

bool TqDatagramHID::Open(const uint16_t vendorIds[2], const uint16_t productIds[2]) {
  if (IsOpen()) return false;
  HidPort port = FindHidDatagramDevice(vendorIds, productIds);
  if (port.fd < 0) return false;
  stopWake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  cancelWake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopWake_ < 0 || cancelWake_ < 0) {
    CloseFd(stopWake_);
    CloseFd(cancelWake_);
    close(port.fd);
    return false;
  }
  // Waits are done with poll, so that a stop or a cancel can end them.
  const int flags = fcntl(port.fd, F_GETFL);
  if (flags >= 0) fcntl(port.fd, F_SETFL, flags | O_NONBLOCK);
  struct stat status {};
  socket_ = fstat(port.fd, &status) == 0 && S_ISSOCK(status.st_mode);
  port_ = port;
  assembler_.Reset();
  cancel_ = false;
  stop_ = false;
  receiver_ = std::thread([this] { ReceiveDatagrams(); });
  return true;
}

bool TqDatagramHID::Close() {
  if (!IsOpen()) return false;
  Cancel();
  stop_ = true;
  Signal(stopWake_);
  if (receiver_.joinable()) receiver_.join();
  CloseFd(stopWake_);
  CloseFd(cancelWake_);
  assembler_.Reset();
  CloseFd(port_.fd);
  return true;
}

void TqDatagramHID::Cancel() {
  cancel_ = true;
  Signal(cancelWake_);
}

bool TqDatagramHID::Send(const unsigned char* data, int length) {
  if (!IsOpen() || !data || length <= 0) return false;
  const uint16_t messageId = NextHidCommandId();
  if (messageId == 0) return false;
  const std::span<const uint8_t> datagram(data, static_cast<size_t>(length));
  for (size_t sent = 0; sent < datagram.size(); sent += kFragmentPayloadBytes) {
    if (cancel_) return false;
    if (!WriteReport(BuildFragmentReport(messageId, datagram, sent))) return false;
  }
  return true;
}

// The report goes out whole or not at all: reports are single writes on
// hidraw and on a packet socket. The buffer is the caller's until the write
// returns, so nothing is left pending on it.
bool TqDatagramHID::WriteReport(const HidReport& report) {
  for (;;) {
    const ssize_t written = socket_ ? send(port_.fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                                    : write(port_.fd, report.data(), report.size());
    if (written >= 0) return static_cast<size_t>(written) == report.size();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (cancel_ || !WaitReady(port_.fd, POLLOUT, cancelWake_)) return false;
  }
}

bool TqDatagramHID::ReadReport(HidReport* report) {
  // Devices without report ids deliver the data alone: the report id 0 is
  // put in front, so both kinds look alike from here on.
  uint8_t* into = port_.numbered ? report->data() : report->data() + 1;
  const size_t expected = port_.numbered ? report->size() : report->size() - 1;
  report->front() = 0;
  for (;;) {
    if (stop_) return false;
    const ssize_t got = read(port_.fd, into, expected);
    if (got >= 0) return static_cast<size_t>(got) == expected;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitReady(port_.fd, POLLIN, stopWake_)) return false;
  }
}

void TqDatagramHID::ReceiveDatagrams() {
  HidReport report;
  while (ReadReport(&report)) {
    assembler_.Feed(report, [this](const uint8_t* data, size_t length) {
      NotifyListeners(data, static_cast<int>(length));
    });
  }
}

}  // namespace tq
