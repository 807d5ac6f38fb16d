#include "core/net/FramedServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/net/NetThread.h"
#include "core/net/ResourceShortage.h"
#include "core/sdk/SdkLog.h"
#include "core/sdk/SdkText.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr uint32_t kConnected = platform::kUserMessage + 100;
constexpr uint32_t kDisconnected = platform::kUserMessage + 101;
constexpr uint32_t kReap = platform::kUserMessage + 102;
// Room for a burst of clients connecting at once: a short queue makes the
// kernel drop their handshakes, and each dropped one waits a second to retry.
constexpr int kBacklog = SOMAXCONN;

void Log(const std::wstring& text) { WriteSdkLogLine(L"Description", text.c_str()); }

std::wstring PeerText(const sockaddr_in& peer) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return platform::Utf8ToWide(text);
}

// A descriptor held back so that, with none left, a waiting connection can
// still be accepted and closed. -1 when there is none to hold.
int OpenReserve() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace
}  // namespace tq

using tq::ConnectionPtr;

TqResult TqServerRec::Create(uint16_t port, const Callbacks& callbacks, TqServerRec** out) {
  // Not blocking: the accept thread waits in poll, where a stop can reach it.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return TQ_E_IO;
  // Lets a restarted server take its port back while old connections of
  // the last run linger; a port another program listens on stays refused.
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, tq::kBacklog) != 0) {
    close(listener);
    return TQ_E_IO;
  }
  auto* server = new TqServerRec(listener, port, callbacks);
  if (!server->stop_.Valid()) {
    tq::Log(tq::FormatWideText(L"No descriptor to stop the server with on port %d: server not opened", int{port}));
    delete server;  // closes the listener
    return TQ_E_IO;
  }
  if (!tq::StartNetThread(server->acceptor_, [server] { server->AcceptLoop(); })) {
    tq::Log(tq::FormatWideText(L"No thread to accept connections on port %d: server not opened", int{port}));
    delete server;  // closes the listener
    return TQ_E_NO_MEMORY;
  }
  tq::Log(tq::FormatWideText(L"TqBioService打开,Port=%d", int{port}));
  *out = server;
  return TQ_OK;
}

TqServerRec::TqServerRec(int listener, uint16_t port, const Callbacks& callbacks)
    : listener_(listener), port_(port), callbacks_(callbacks), reserve_(tq::OpenReserve()) {
  target_ = std::make_unique<platform::EventTarget>(
      [this](uint32_t message, uintptr_t wParam, intptr_t) { return Handle(message, wParam); });
}

TqServerRec::~TqServerRec() {
  alive_.reset();
  stop_.Signal();
  const bool opened = acceptor_.joinable();  // not when its thread could not start
  if (opened) acceptor_.join();
  close(listener_);
  if (reserve_ >= 0) close(reserve_);
  const std::vector<ConnectionPtr> connections = tq::UnregisterServerConnections(this);
  for (const ConnectionPtr& connection : connections) connection->link.Shutdown();
  for (const ConnectionPtr& connection : connections) CloseConnection(connection);
  {
    // Connections another thread took off the registry just now are shut
    // down by that thread; their receive threads end soon after.
    std::unique_lock<std::mutex> lock(reapMutex_);
    receiverExited_.wait(lock, [this] { return receivers_ == 0; });
  }
  ReapFinished(true);
  if (opened) tq::Log(L"TqBioService关闭");
  // Every thread that could post to the target has ended.
  target_.reset();
}

void TqServerRec::AcceptLoop() {
  bool waitOut = false;
  for (;;) {
    // Out of descriptors or memory, the listener is left alone for a moment:
    // it stays readable while a connection waits, and polling it would spin.
    pollfd events[2] = {{stop_.Fd(), POLLIN, 0}, {listener_, POLLIN, 0}};
    const int ready = poll(events, waitOut ? 1 : 2, waitOut ? tq::kShortageWaitMs : -1);
    if (events[0].revents) return;  // the server is being destroyed
    if (ready < 0) {
      // Not even poll's own memory: wait all the same.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(tq::kShortageWaitMs));
      continue;
    }
    waitOut = false;
    if (events[1].revents) waitOut = !AcceptOne();
  }
}

bool TqServerRec::AcceptOne() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int socket = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (socket >= 0) {
    if (shortLogged_) {
      shortLogged_ = false;
      tq::Log(L"Descriptors free again: connections are served");
    }
    if (reserve_ < 0) reserve_ = tq::OpenReserve();
    Accepted(socket, peer);
    return true;
  }
  const int error = errno;
  if (tq::ShortOfResources(error)) return TurnAwayOne(error);
  // These concern one connection (gone before it was taken, refused by a
  // firewall rule) or none was waiting after all; anything else is waited
  // out like a shortage rather than retried at once.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO ||
         error == EPERM;
}

bool TqServerRec::TurnAwayOne(int shortage) {
  // The reserve makes room for the waiting connection just long enough to
  // close it: its peer hears at once that it is not served, instead of
  // waiting on a connection nobody reads.
  if (reserve_ >= 0) close(reserve_);
  const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  const bool stillShort = socket < 0 && tq::ShortOfResources(errno);
  if (socket >= 0) close(socket);
  // Once per spell, while the reserve's room is free for the log to open.
  if (!shortLogged_) {
    shortLogged_ = true;
    tq::Log(L"No descriptor for a new connection (" + tq::ErrorText(shortage) +
            L"): connections that do not fit are closed until some are free");
  }
  // Another thread may take the freed descriptor first: then there is no
  // reserve until connections are accepted again.
  reserve_ = tq::OpenReserve();
  return !stillShort;
}

void TqServerRec::Accepted(int socket, const sockaddr_in& peer) {
  tq::PrepareFramedSocket(socket);
  auto connection = std::make_shared<tq::ServerConnection>(this, socket, tq::PeerText(peer), ntohs(peer.sin_port));
  tq::Log(tq::FormatWideText(L"建立连接 IP=%ls, 端口=%d", connection->address.c_str(), int{connection->port}));
  // Listed before its first message, so callbacks can answer on it at once.
  const TqConnect handle = tq::RegisterConnection(connection);
  tq::FramedLink::Sink sink;
  if (callbacks_.check) {
    sink.check = [this, handle](std::span<const uint8_t> message) {
      return callbacks_.check(this, handle, message.data(), static_cast<uint32_t>(message.size()),
                              callbacks_.checkUser);
    };
  }
  sink.data = [this, handle](std::span<const uint8_t> message) {
    callbacks_.data(this, handle, message.data(), static_cast<uint32_t>(message.size()), callbacks_.dataUser);
  };
  sink.ended = [this, handle] { target_->Post(tq::kDisconnected, reinterpret_cast<uintptr_t>(handle)); };
  sink.refusalText = tq::FormatWideText(L"命令错误，强制关闭连接, IP=%ls, 端口=%d", connection->address.c_str(),
                                        int{connection->port});
  sink.exited = [this] {
    std::lock_guard<std::mutex> lock(reapMutex_);
    --receivers_;
    receiverExited_.notify_all();
  };
  {
    std::lock_guard<std::mutex> lock(reapMutex_);
    ++receivers_;
  }
  // Reported before the receive thread starts: one that ends at once posts
  // its disconnect behind this, so every connection is reported connected
  // before it is reported disconnected.
  target_->Post(tq::kConnected, reinterpret_cast<uintptr_t>(handle));
  if (connection->link.StartReceiving(std::move(sink))) return;
  // No thread to serve it (the system's limit is reached): this connection
  // is refused, the others go on. Its connect report finds it unlisted and
  // stays silent; the link closes the socket as it goes.
  tq::UnregisterConnection(handle);
  {
    std::lock_guard<std::mutex> lock(reapMutex_);
    --receivers_;
    receiverExited_.notify_all();
  }
  tq::Log(tq::FormatWideText(L"No thread for the connection, closed it: IP=%ls, port=%d", connection->address.c_str(),
                             int{connection->port}));
}

void TqServerRec::CloseConnection(const ConnectionPtr& connection) {
  connection->link.Shutdown();
  if (tq::FramedLink::OnReceiveThread()) {
    std::lock_guard<std::mutex> lock(reapMutex_);
    closing_.push_back(connection);
    target_->Post(tq::kReap);
  } else {
    connection->link.Join();
  }
  tq::Log(tq::FormatWideText(L"断开连接 IP=%ls, 端口=%d", connection->address.c_str(), int{connection->port}));
}

void TqServerRec::ReapFinished(bool all) {
  std::vector<ConnectionPtr> done;
  {
    std::lock_guard<std::mutex> lock(reapMutex_);
    for (auto it = closing_.begin(); it != closing_.end();) {
      if (all || (*it)->link.Finished()) {
        done.push_back(std::move(*it));
        it = closing_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const ConnectionPtr& connection : done) connection->link.Join();
}

intptr_t TqServerRec::Handle(uint32_t message, uintptr_t wParam) {
  const auto handle = reinterpret_cast<TqConnect>(wParam);
  const std::weak_ptr<bool> alive = alive_;
  switch (message) {
    case tq::kConnected: {
      const ConnectionPtr connection = tq::FindConnection(handle);
      if (connection && connection->server == this && callbacks_.status)
        callbacks_.status(this, handle, TQ_NET_CONNECTED, callbacks_.statusUser);
      if (alive.expired()) return 0;  // the callback destroyed the server
      break;
    }
    case tq::kDisconnected: {
      const ConnectionPtr connection = tq::FindConnection(handle);
      if (!connection || connection->server != this) break;  // closed by TqDestroyConnect meanwhile
      // Reported while the handle is still valid.
      if (callbacks_.status) callbacks_.status(this, handle, TQ_NET_DISCONNECTED, callbacks_.statusUser);
      if (alive.expired()) return 0;  // the callback destroyed the server
      if (const ConnectionPtr taken = tq::UnregisterConnection(handle)) CloseConnection(taken);
      break;
    }
    default:
      break;
  }
  ReapFinished(false);
  return 0;
}
