#include "core/net/FramedClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "core/net/NetThread.h"
#include "core/net/ResourceShortage.h"
#include "core/sdk/SdkLog.h"
#include "core/sdk/SdkText.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr uint32_t kConnected = platform::kUserMessage + 100;
constexpr uint32_t kDisconnected = platform::kUserMessage + 101;
constexpr int kConnectWaitMs = 1000;

void SetBlocking(int socket, bool blocking) {
  const int flags = fcntl(socket, F_GETFL);
  fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

}  // namespace

bool ParseIpv4(const wchar_t* text, uint16_t port, sockaddr_in* address) {
  const std::string narrow = platform::WideToUtf8(text);
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  address->sin_port = htons(port);
  return inet_pton(AF_INET, narrow.c_str(), &address->sin_addr) == 1;
}

}  // namespace tq

TqClientRec::TqClientRec(const sockaddr_in& server, uint32_t reconnectMs, const Callbacks& callbacks)
    : server_(server),
      reconnectMs_(reconnectMs),
      callbacks_(callbacks),
      target_(std::make_unique<platform::EventTarget>(
          [this](uint32_t message, uintptr_t, intptr_t) { return Handle(message); })) {}

TqResult TqClientRec::Create(const sockaddr_in& server, uint32_t reconnectMs, const Callbacks& callbacks,
                             TqClientRec** out) {
  auto* client = new TqClientRec(server, reconnectMs, callbacks);
  if (!client->stopEvent_.Valid() || !client->disconnectedEvent_.Valid() ||
      !tq::StartNetThread(client->connector_, [client] { client->ConnectLoop(); })) {
    tq::WriteSdkLogLine(L"Description", L"No thread or event to connect with: client not created");
    delete client;
    return TQ_E_NO_MEMORY;
  }
  *out = client;
  return TQ_OK;
}

TqClientRec::~TqClientRec() {
  alive_.reset();
  stopEvent_.Signal();
  if (connector_.joinable()) connector_.join();
  Disconnect();
  // The link's receive thread is joined; nothing posts any more.
  target_.reset();
}

bool TqClientRec::WaitFor(tq::WakeEvent* event, int timeoutMs) {
  pollfd events[2] = {{stopEvent_.Fd(), POLLIN, 0}, {event ? event->Fd() : -1, POLLIN, 0}};
  for (;;) {
    const int ready = poll(events, event ? 2 : 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (events[0].revents) return false;
    if (event && events[1].revents) event->Reset();
    return true;
  }
}

void TqClientRec::ConnectLoop() {
  for (;;) {
    const Attempt attempt = TryConnect();
    if (attempt == Attempt::kConnected) {
      // Until the creating thread has finished the link that was lost.
      if (!WaitFor(&disconnectedEvent_, -1)) return;
    }
    int interval = reconnectMs_ > INT32_MAX ? INT32_MAX : static_cast<int>(reconnectMs_);
    // However short the caller's interval, a shortage is not retried at once.
    if (attempt == Attempt::kShortOfResources) interval = std::max(interval, tq::kShortageWaitMs);
    if (!WaitFor(nullptr, interval)) return;
  }
}

TqClientRec::Attempt TqClientRec::TryConnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (link_) return Attempt::kFailed;
  }
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    const int error = errno;
    if (!tq::ShortOfResources(error)) return Attempt::kFailed;
    // Said when a spell begins, where the log can still open its file, and
    // when it ends.
    if (shortAttempts_++ == 0)
      tq::WriteSdkLogLine(L"Description", (L"No socket to connect with (" + tq::ErrorText(error) + L"): trying again").c_str());
    return Attempt::kShortOfResources;
  }
  if (shortAttempts_ > 0) {
    tq::WriteSdkLogLine(
        L"Description",
        tq::FormatWideText(L"Sockets to connect with again, after %d attempts without one", shortAttempts_).c_str());
    shortAttempts_ = 0;
  }
  bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&server_), sizeof server_) == 0;
  if (!connected && errno == EINPROGRESS) {
    // Writable once the handshake is over; the stop event cuts the wait short.
    pollfd events[2] = {{socket, POLLOUT, 0}, {stopEvent_.Fd(), POLLIN, 0}};
    int error = 0;
    socklen_t length = sizeof error;
    connected = poll(events, 2, tq::kConnectWaitMs) > 0 && (events[0].revents & POLLOUT) && !events[1].revents &&
                getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  if (!connected) {
    close(socket);
    return Attempt::kFailed;
  }
  tq::SetBlocking(socket, true);
  tq::PrepareFramedSocket(socket);
  auto link = std::make_shared<tq::FramedLink>(socket);
  tq::FramedLink::Sink sink;
  if (callbacks_.check) {
    sink.check = [this](std::span<const uint8_t> message) {
      return callbacks_.check(this, message.data(), static_cast<uint32_t>(message.size()), callbacks_.checkUser);
    };
  }
  sink.data = [this](std::span<const uint8_t> message) {
    callbacks_.data(this, message.data(), static_cast<uint32_t>(message.size()), callbacks_.dataUser);
  };
  sink.ended = [this] {
    // Waits for the start below to finish, so that a link that ends at once
    // is still reported connected before it is reported disconnected.
    std::lock_guard<std::mutex> lock(mutex_);
    target_->Post(tq::kDisconnected);
  };
  sink.refusalText = L"命令错误，强制关闭连接";
  std::lock_guard<std::mutex> lock(mutex_);
  if (!link->StartReceiving(std::move(sink))) {
    // No thread to receive on (the system's limit is reached): the link
    // closes its socket as it goes, and the next attempt follows after the
    // reconnect interval as after a failed connect.
    tq::WriteSdkLogLine(L"Description", L"No thread to receive on: connection closed");
    return Attempt::kFailed;
  }
  tq::WriteSdkLogLine(L"Description", L"已经连接");
  link_ = link;
  target_->Post(tq::kConnected);
  return Attempt::kConnected;
}

bool TqClientRec::Disconnect() {
  std::shared_ptr<tq::FramedLink> link;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    link = std::move(link_);
  }
  if (!link) return false;
  // Outside the lock: a callback sending right now is not waited for while
  // the link it sends on is being closed.
  link->Shutdown();
  link->Join();
  tq::WriteSdkLogLine(L"Description", L"已经断开");
  return true;
}

TqResult TqClientRec::Send(const void* data, uint32_t length) {
  std::shared_ptr<tq::FramedLink> link;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    link = link_;
  }
  return link ? link->Send(data, length) : TQ_E_IO;
}

intptr_t TqClientRec::Handle(uint32_t message) {
  const std::weak_ptr<bool> alive = alive_;
  if (message == tq::kConnected) {
    if (callbacks_.status) callbacks_.status(this, TQ_NET_CONNECTED, callbacks_.statusUser);
  } else if (message == tq::kDisconnected && Disconnect()) {
    if (callbacks_.status) callbacks_.status(this, TQ_NET_DISCONNECTED, callbacks_.statusUser);
    if (alive.expired()) return 0;  // the callback destroyed the client
    disconnectedEvent_.Signal();
  }
  return 0;
}
