/*
 * Hands blocks between processes of one user over local stream sockets, in both roles. A taker's
 * CopyDataEndpoint listens on a non-blocking socket; its Qt notifiers call OnReadable, which runs
 * the dispatcher or TakePending. TakeNext drops senders past their deadline, accepts trusted
 * connections into senders_ (oldest first), and reads each one's block piece by piece. It hands at
 * most one complete block per call to the handler, whose result goes back before the connection is
 * dropped. SendCopyData connects, writes one framed block, then polls for the 8-byte answer,
 * meanwhile taking blocks for the caller's own endpoint through WatchedFds and TakeNext.
 */
#include "platform/CopyData.h"

#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/KnownFolders.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHeaderSize = 12;
// -1 marks no override; any uint32 uid converts to a non-negative int64, so it can never collide
// with a real uid.
constexpr int64_t kNoTrustedOverride = -1;
std::atomic<int64_t> trustedUidOverride{kNoTrustedOverride};

// Time left until the deadline, clamped to 0..INT32_MAX for poll; a deadline already past gives 0,
// so poll only checks and returns.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

// EINTR restarts with the remaining time recomputed. False on timeout or error, and also when poll
// reports only POLLERR or POLLHUP, which are not in `events`.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = poll(&p, 1, RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & events);
  }
}

// Fails when the peer closes before `size` bytes arrive or on any error other than EINTR and
// EAGAIN; what was read so far stays in the buffer.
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
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE; a result of 0 falls
    // through to failure.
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

// Lowest byte first: 0x01020304 appends 04 03 02 01, the order Get32 reads back.
void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}
uint32_t Get32(const uint8_t* at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24; }

bool FillAddress(std::string_view name, sockaddr_un* address) {
  const std::string path = CopyDataEndpointPath(name);
  // The path must leave room for the terminating NUL; zeroing the address first puts that NUL in
  // place.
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
  // A failed or short SO_PEERCRED read counts as untrusted.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
  const int64_t override = trustedUidOverride.load();
  const int64_t trusted = override == kNoTrustedOverride ? int64_t{geteuid()} : override;
  return int64_t{credentials.uid} == trusted;
}

void SetTrustedPeerUidForTests(std::optional<uint32_t> uid) {
  trustedUidOverride = uid ? int64_t{*uid} : kNoTrustedOverride;
}

std::string CopyDataEndpointPath(std::string_view name) {
  // A slash, "." or ".." would name something outside the runtime folder. For example "viewer"
  // gives the runtime folder plus "/viewer.sock".
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return {};
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  return folder + "/" + std::string(name) + ".sock";
}

// One sender's connection while its block arrives.
struct CopyDataEndpoint::Sender {
  int fd = -1;
  Clock::time_point deadline;
  QSocketNotifier* notifier = nullptr;
  std::string received;        // the header, then the reply name and the data
  size_t expected = kHeaderSize;  // the whole block's size once the header is in

  enum class Progress { kWaiting, kComplete, kFailed };

  // Reads what has arrived, never past the block's end.
  Progress Read() {
    char chunk[64 * 1024];
    while (received.size() < expected) {
      // Never asks for more than the block still needs, so anything the sender writes after its
      // block stays unread.
      const size_t want = std::min(sizeof chunk, expected - received.size());
      const ssize_t got = recv(fd, chunk, want, MSG_DONTWAIT);
      if (got == 0) return Progress::kFailed;
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::kWaiting : Progress::kFailed;
      }
      received.append(chunk, static_cast<size_t>(got));
      // Since `want` stops at `expected`, received reaches exactly 12 bytes before anything else
      // is appended. Example: reply length 5 and data length 100 give expected 117.
      if (received.size() == kHeaderSize && expected == kHeaderSize) {
        const auto* header = reinterpret_cast<const uint8_t*>(received.data());
        const uint32_t replyLength = Get32(header + 4), dataLength = Get32(header + 8);
        // The limits keep expected at most 12 + 4096 + 1 MiB, far from overflowing size_t.
        if (replyLength > kCopyDataReplyNameLimit || dataLength > kCopyDataLimit) return Progress::kFailed;
        expected = kHeaderSize + replyLength + dataLength;
      }
    }
    return Progress::kComplete;
  }

  // Only meaningful after Read returned kComplete; everything after the reply name is the data.
  CopyDataBlock Block() const {
    const auto* header = reinterpret_cast<const uint8_t*>(received.data());
    const uint32_t replyLength = Get32(header + 4);
    CopyDataBlock block;
    block.tag = Get32(header);
    block.replyTo = received.substr(kHeaderSize, replyLength);
    block.data = received.substr(kHeaderSize + replyLength);
    return block;
  }
};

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
    // A successful probe means a live owner, so the name is left alone. ECONNREFUSED means a stale
    // file, which is unlinked and bound again. Any other errno gives up, and so does a bind error
    // other than EADDRINUSE.
    if (probe >= 0 || errno != ECONNREFUSED || unlink(path_.c_str()) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (probe >= 0) close(probe);
      close(fd);
      return;
    }
  }
  // Backlog of 16; on failure the file just bound is removed again.
  if (listen(fd, 16) != 0) {
    close(fd);
    unlink(path_.c_str());
    return;
  }
  fd_ = fd;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CopyDataEndpoint::OnReadable);
  expiry_ = new QTimer(this);
  expiry_->setSingleShot(true);
  // The timer is single-shot: each firing drops expired senders and rearms for the next deadline.
  connect(expiry_, &QTimer::timeout, this, [this] {
    DropExpired();
    ScheduleExpiry();
  });
}

CopyDataEndpoint::~CopyDataEndpoint() { Close(); }

void CopyDataEndpoint::Close() {
  // Closing twice is harmless. Once fd_ is -1, OnReadable and TakeNext return at once, so the
  // handler is not called again.
  if (fd_ < 0) return;
  notifier_->setEnabled(false);
  expiry_->stop();
  close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
  // senders_ is emptied before the drops.
  std::vector<std::unique_ptr<Sender>> senders = std::move(senders_);
  senders_.clear();
  for (auto& sender : senders) Drop(std::move(sender));
}

std::vector<int> CopyDataEndpoint::WatchedFds() const {
  std::vector<int> fds;
  // A closed endpoint yields no sockets, so a waiting sender then polls only its own connection.
  if (fd_ < 0) return fds;
  fds.push_back(fd_);
  for (const auto& sender : senders_) fds.push_back(sender->fd);
  return fds;
}

void CopyDataEndpoint::OnReadable() {
  if (fd_ < 0) return;
  if (dispatcher_) dispatcher_();
  else TakePending();
}

void CopyDataEndpoint::TakePending() {
  while (TakeNext()) {
  }
}

bool CopyDataEndpoint::TakeNext() {
  if (fd_ < 0) return false;
  // Order matters: expired senders go first, so one that timed out is not read again. New
  // connections are then accepted and read in the same pass.
  DropExpired();
  AcceptWaiting();
  for (size_t i = 0; i < senders_.size();) {
    const Sender::Progress progress = senders_[i]->Read();
    if (progress == Sender::Progress::kWaiting) {
      ++i;
      continue;
    }
    // Out of the list before the handler runs: it may take blocks itself
    // (a send of its own that waits) or close the endpoint.
    std::unique_ptr<Sender> sender = std::move(senders_[i]);
    senders_.erase(senders_.begin() + static_cast<ptrdiff_t>(i));
    if (progress == Sender::Progress::kComplete) {
      ScheduleExpiry();
      Answer(std::move(sender));
      return true;
    }
    // A failed sender is dropped, and the loop stays at the same index, which now holds the next
    // sender.
    Drop(std::move(sender));
  }
  ScheduleExpiry();
  return false;
}

void CopyDataEndpoint::AcceptWaiting() {
  for (;;) {
    // The listening socket is non-blocking, so accepting stops when the queue is empty (EAGAIN) or
    // on any other error.
    const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Untrusted peers are closed before a single byte of theirs is read.
    if (!PeerIsTrusted(connection)) {
      close(connection);
      continue;
    }
    // At the limit the oldest sender, at the front since new ones are pushed at the back, makes
    // room.
    if (senders_.size() >= kCopyDataPendingLimit) {
      std::unique_ptr<Sender> oldest = std::move(senders_.front());
      senders_.erase(senders_.begin());
      Drop(std::move(oldest));
    }
    auto sender = std::make_unique<Sender>();
    sender->fd = connection;
    // The timeout is read at accept time, so SetReadTimeout changes only senders that connect
    // later.
    sender->deadline = Clock::now() + readTimeout_;
    sender->notifier = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    connect(sender->notifier, &QSocketNotifier::activated, this, &CopyDataEndpoint::OnReadable);
    senders_.push_back(std::move(sender));
  }
}

void CopyDataEndpoint::Drop(std::unique_ptr<Sender> sender) {
  // The notifier lets go of the socket before it is closed; it is freed from
  // the event loop, as it may be the one whose notice is being handled.
  sender->notifier->setEnabled(false);
  sender->notifier->deleteLater();
  close(sender->fd);
}

void CopyDataEndpoint::DropExpired() {
  const auto now = Clock::now();
  for (size_t i = 0; i < senders_.size();) {
    // A sender whose deadline equals now counts as expired.
    if (senders_[i]->deadline > now) {
      ++i;
      continue;
    }
    std::unique_ptr<Sender> sender = std::move(senders_[i]);
    senders_.erase(senders_.begin() + static_cast<ptrdiff_t>(i));
    Drop(std::move(sender));
  }
}

void CopyDataEndpoint::ScheduleExpiry() {
  if (senders_.empty()) {
    expiry_->stop();
    return;
  }
  auto first = senders_.front()->deadline;
  for (const auto& sender : senders_) first = std::min(first, sender->deadline);
  // At least 1 ms: a deadline already past would give 0, and the timer then runs one ms later to
  // drop it.
  expiry_->start(std::max(RemainingMs(first), 1));
}

void CopyDataEndpoint::Answer(std::unique_ptr<Sender> sender) {
  const int64_t result = handler_(sender->Block());
  // The handler may have closed the endpoint: only the sender's own
  // connection is touched here. The sender waits for the answer, so its
  // eight bytes fit at once.
  send(sender->fd, &result, sizeof result, MSG_NOSIGNAL | MSG_DONTWAIT);
  Drop(std::move(sender));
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
  // The peer is checked before anything is written. Data over kCopyDataLimit is not sent, since
  // the taker would refuse it.
  if (PeerIsTrusted(fd) && block.data.size() <= kCopyDataLimit && WriteAll(fd, frame.data(), frame.size(), deadline)) {
    int64_t answer = 0;
    // Waits for the answer while taking what is sent to our own endpoint,
    // as a window waiting in a send still receives sent messages.
    for (;;) {
      // Rebuilt each round, because TakeNext may accept or drop senders and so change WatchedFds.
      std::vector<pollfd> fds{{fd, POLLIN, 0}};
      if (whileWaiting)
        for (const int watched : whileWaiting->WatchedFds()) fds.push_back({watched, POLLIN, 0});
      const int n = poll(fds.data(), fds.size(), RemainingMs(deadline));
      if (n < 0 && errno == EINTR) continue;
      // Timeout (0) or a poll error other than EINTR ends the wait with no result.
      if (n <= 0) break;
      // The answer first: what the taker sent after answering belongs after
      // the command, as it would for a window whose send has returned.
      if (fds[0].revents) {
        // An answer cut short leaves the result empty; a hangup on the connection also lands here
        // and fails.
        if (ReadAll(fd, &answer, sizeof answer, deadline)) result = answer;
        break;
      }
      // One block at a time, so that the answer is looked for in between.
      whileWaiting->TakeNext();
    }
  }
  close(fd);
  return result;
}

}  // namespace platform
