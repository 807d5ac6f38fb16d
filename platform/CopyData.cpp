#include "platform/CopyData.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/KnownFolders.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A taker reads a block that a sender wrote in one go; this only guards the
// owner thread against a sender that stalls halfway.
constexpr auto kReadTimeout = std::chrono::seconds(2);
constexpr int64_t kNoTrustedOverride = -1;
std::atomic<int64_t> trustedUidOverride{kNoTrustedOverride};

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & events);
  }
}

bool ReadAll(int fd, void* buffer, size_t size, Clock::time_point deadline) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t got = recv(fd, at, size, MSG_DONTWAIT);
    if (got > 0) {
      at += got;
      size -= static_cast<size_t>(got);
    } else if (got == 0) {
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLIN, deadline)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const void* buffer, size_t size, Clock::time_point deadline) {
  const auto* at = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t put = send(fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put > 0) {
      at += put;
      size -= static_cast<size_t>(put);
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}
uint32_t Get32(const uint8_t* at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24; }

bool FillAddress(std::string_view name, sockaddr_un* address) {
  const std::string path = CopyDataEndpointPath(name);
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  *address = {};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

int Connect(std::string_view name) {
  sockaddr_un address;
  if (!FillAddress(name, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool PeerIsTrusted(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
  const int64_t override = trustedUidOverride.load();
  const int64_t trusted = override == kNoTrustedOverride ? int64_t{geteuid()} : override;
  return int64_t{credentials.uid} == trusted;
}

void SetTrustedPeerUidForTests(std::optional<uint32_t> uid) {
  trustedUidOverride = uid ? int64_t{*uid} : kNoTrustedOverride;
}

std::string CopyDataEndpointPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return {};
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/" + std::string(name) + ".sock";
}

CopyDataEndpoint::CopyDataEndpoint(std::string name, Handler handler)
    : name_(std::move(name)), path_(CopyDataEndpointPath(name_)), handler_(std::move(handler)) {
  sockaddr_un address;
  if (!FillAddress(name_, &address)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A socket file left by a program that died is taken over; one whose
    // owner still answers is not.
    const int probe = errno == EADDRINUSE ? Connect(name_) : -1;
    if (probe >= 0 || errno != ECONNREFUSED || unlink(path_.c_str()) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (probe >= 0) close(probe);
      close(fd);
      return;
    }
  }
  if (listen(fd, 16) != 0) {
    close(fd);
    unlink(path_.c_str());
    return;
  }
  fd_ = fd;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (dispatcher_) dispatcher_();
    else TakePending();
  });
}

CopyDataEndpoint::~CopyDataEndpoint() { Close(); }

void CopyDataEndpoint::Close() {
  if (fd_ < 0) return;
  notifier_->setEnabled(false);
  close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
}

void CopyDataEndpoint::TakePending() {
  while (TakeNext()) {
  }
}

bool CopyDataEndpoint::TakeNext() {
  if (fd_ < 0) return false;
  const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return false;
  TakeOne(connection);
  close(connection);
  return true;
}

void CopyDataEndpoint::TakeOne(int connection) {
  if (!PeerIsTrusted(connection)) return;
  const auto deadline = Clock::now() + kReadTimeout;
  uint8_t header[12];
  if (!ReadAll(connection, header, sizeof header, deadline)) return;
  const uint32_t replyLength = Get32(header + 4), dataLength = Get32(header + 8);
  if (replyLength > 4096 || dataLength > kCopyDataLimit) return;
  CopyDataBlock block;
  block.tag = Get32(header);
  block.replyTo.resize(replyLength);
  block.data.resize(dataLength);
  if (!ReadAll(connection, block.replyTo.data(), replyLength, deadline) ||
      !ReadAll(connection, block.data.data(), dataLength, deadline))
    return;
  const int64_t result = handler_(block);
  // The handler may have closed nothing of ours but the endpoint's owner may
  // be gone: only the connection, still open here, is touched.
  WriteAll(connection, &result, sizeof result, Clock::now() + kReadTimeout);
}

std::optional<int64_t> SendCopyData(std::string_view name, const CopyDataBlock& block,
                                    CopyDataEndpoint* whileWaiting, std::chrono::milliseconds timeout) {
  const int fd = Connect(name);
  if (fd < 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  std::optional<int64_t> result;
  std::string frame;
  Put32(frame, block.tag);
  Put32(frame, static_cast<uint32_t>(block.replyTo.size()));
  Put32(frame, static_cast<uint32_t>(block.data.size()));
  frame += block.replyTo;
  frame += block.data;
  if (PeerIsTrusted(fd) && block.data.size() <= kCopyDataLimit && WriteAll(fd, frame.data(), frame.size(), deadline)) {
    int64_t answer = 0;
    // Waits for the answer while taking what is sent to our own endpoint,
    // as a window waiting in a send still receives sent messages.
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {whileWaiting ? whileWaiting->Fd() : -1, POLLIN, 0}};
      const int n = poll(fds, 2, RemainingMs(deadline));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // The answer first: what the taker sent after answering belongs after
      // the command, as it would for a window whose send has returned.
      if (fds[0].revents) {
        if (ReadAll(fd, &answer, sizeof answer, deadline)) result = answer;
        break;
      }
      // One block at a time, so that the answer is looked for in between.
      if (fds[1].revents & POLLIN) whileWaiting->TakeNext();
    }
  }
  close(fd);
  return result;
}

}  // namespace platform
