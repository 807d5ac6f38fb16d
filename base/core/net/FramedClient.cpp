#include "core/net/FramedClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/NetThread.h"
#include "core/sdk/SdkLog.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr uint32_t kConnected = platform::kUserMessage + 100;
constexpr uint32_t kDisconnected = platform::kUserMessage + 101;
constexpr int kConnectWaitMs = 1000;

void Signal(int eventFd) {
  const uint64_t one = 1;
  (void)!write(eventFd, &one, sizeof one);
}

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
          [this](uint32_t message, uintptr_t, intptr_t) { return Handle(message); })),
      stopEvent_(eventfd(0, EFD_CLOEXEC)),
      disconnectedEvent_(eventfd(0, EFD_CLOEXEC)) {}

TqResult TqClientRec::Create(const sockaddr_in& server, uint32_t reconnectMs, const Callbacks& callbacks,
                             TqClientRec** out) {
  auto* client = new TqClientRec(server, reconnectMs, callbacks);
  if (client->stopEvent_ < 0 || client->disconnectedEvent_ < 0 ||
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
  tq::Signal(stopEvent_);
  if (connector_.joinable()) connector_.join();
  Disconnect();
  // The link's receive thread is joined; nothing posts any more.
  target_.reset();
  if (stopEvent_ >= 0) close(stopEvent_);
  if (disconnectedEvent_ >= 0) close(disconnectedEvent_);
}

bool TqClientRec::WaitFor(int eventFd, int timeoutMs) {
  pollfd events[2] = {{stopEvent_, POLLIN, 0}, {eventFd, POLLIN, 0}};
  for (;;) {
    const int ready = poll(events, eventFd < 0 ? 1 : 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (events[0].revents) return false;
    if (eventFd >= 0 && events[1].revents) {
      uint64_t count;
      (void)!read(eventFd, &count, sizeof count);
    }
    return true;
  }
}

void TqClientRec::ConnectLoop() {
  for (;;) {
    if (TryConnect()) {
      // Until the creating thread has finished the link that was lost.
      if (!WaitFor(disconnectedEvent_, -1)) return;
    }
    const int interval = reconnectMs_ > INT32_MAX ? INT32_MAX : static_cast<int>(reconnectMs_);
    if (!WaitFor(-1, interval)) return;
  }
}

bool TqClientRec::TryConnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (link_) return false;
  }
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&server_), sizeof server_) == 0;
  if (!connected && errno == EINPROGRESS) {
    // Writable once the handshake is over; the stop event cuts the wait short.
    pollfd events[2] = {{socket, POLLOUT, 0}, {stopEvent_, POLLIN, 0}};
    int error = 0;
    socklen_t length = sizeof error;
    connected = poll(events, 2, tq::kConnectWaitMs) > 0 && (events[0].revents & POLLOUT) && !events[1].revents &&
                getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  if (!connected) {
    close(socket);
    return false;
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
    return false;
  }
  tq::WriteSdkLogLine(L"Description", L"已经连接");
  link_ = link;
  target_->Post(tq::kConnected);
  return true;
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
    tq::Signal(disconnectedEvent_);
  }
  return 0;
}
