#include "core/net/FramedLink.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/net/FrameParser.h"
#include "core/net/NetThread.h"
#include "core/sdk/SdkLog.h"

namespace tq {
namespace {

thread_local bool t_receiveThread = false;

// Large enough that a stream of small messages needs few reads; payloads
// bigger than half of it are read straight into their own buffer.
constexpr size_t kReceiveBufferSize = 64u << 10;

}  // namespace

void PrepareFramedSocket(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

FramedLink::FramedLink(int socket) : socket_(socket) {}

FramedLink::~FramedLink() {
  Shutdown();
  std::lock_guard<std::mutex> lock(receiverMutex_);
  if (receiver_.joinable()) {
    // Owners keep a reference until they have joined; should the last one
    // still go on the receive thread itself, that thread is at its end.
    if (receiver_.get_id() == std::this_thread::get_id())
      receiver_.detach();
    else
      receiver_.join();
  }
  close(socket_);
}

bool FramedLink::OnReceiveThread() { return t_receiveThread; }

bool FramedLink::StartReceiving(Sink sink) {
  sink_ = std::move(sink);
  std::lock_guard<std::mutex> lock(receiverMutex_);
  return StartNetThread(receiver_, [this] { ReceiveLoop(); });
}

TqResult FramedLink::Send(const void* payload, uint32_t length) {
  uint8_t header[kFrameHeaderSize];
  WriteFrameHeader(length, header);
  iovec parts[2] = {{header, sizeof header}, {const_cast<void*>(payload), length}};
  iovec* next = parts;
  int count = 2;
  std::lock_guard<std::mutex> lock(sendMutex_);
  while (count > 0) {
    if (IsShutDown()) return TQ_E_IO;
    msghdr message{};
    message.msg_iov = next;
    message.msg_iovlen = count;
    const ssize_t sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return TQ_E_IO;
    }
    size_t done = static_cast<size_t>(sent);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return TQ_OK;
}

void FramedLink::Shutdown() {
  if (shutDown_.exchange(true, std::memory_order_acq_rel)) return;
  shutdown(socket_, SHUT_RDWR);
}

void FramedLink::Join() {
  std::lock_guard<std::mutex> lock(receiverMutex_);
  if (receiver_.joinable() && receiver_.get_id() != std::this_thread::get_id()) receiver_.join();
}

void FramedLink::ReceiveLoop() {
  t_receiveThread = true;
  FrameParser parser;
  auto buffer = std::make_unique<uint8_t[]>(kReceiveBufferSize);
  std::span<const uint8_t> pending;
  bool refused = false;
  // After a large message the next header is read on its own, so that the
  // payload behind it goes straight into its buffer instead of being read
  // into ours and copied.
  bool largeMessages = false;
  for (;;) {
    FrameParser::Result result;
    const std::span<uint8_t> room = parser.Room();
    if (pending.empty() && room.size() >= kReceiveBufferSize / 2) {
      const ssize_t got = recv(socket_, room.data(), room.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      result = parser.Filled(static_cast<size_t>(got));
    } else {
      if (pending.empty()) {
        const size_t want = largeMessages && room.empty() ? kFrameHeaderSize : kReceiveBufferSize;
        const ssize_t got = recv(socket_, buffer.get(), want, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending = {buffer.get(), static_cast<size_t>(got)};
      }
      result = parser.Feed(pending);
    }
    if (result == FrameParser::Result::kNeedMore) continue;
    if (result != FrameParser::Result::kMessage) {
      refused = true;
      break;
    }
    if (IsShutDown()) break;
    const std::span<const uint8_t> message = parser.Message();
    largeMessages = message.size() >= kReceiveBufferSize / 2;
    if (sink_.check && sink_.check(message) == 0) {
      refused = true;
      break;
    }
    sink_.data(message);
  }
  // A link closed from our side ends quietly; its owner already knows. One
  // that ended by itself is shut down here at once, so the peer learns of it
  // and senders fail fast, before the owner gets round to closing it.
  const bool closedHere = IsShutDown();
  Shutdown();
  if (!closedHere) {
    if (refused) WriteSdkLogLine(L"Description", sink_.refusalText.c_str());
    if (sink_.ended) sink_.ended();
  }
  // Copied first: the owner may free this link as soon as it hears.
  const std::function<void()> exited = sink_.exited;
  finished_.store(true, std::memory_order_release);
  if (exited) exited();
}

}  // namespace tq
