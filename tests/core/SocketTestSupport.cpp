/*
 * Helpers for the socket tests: a watchdog that aborts the process if its scope outlives a time
 * limit, a free loopback port, the wire framing (two 0x5A bytes, a four-byte big-endian length,
 * then the payload), a raw TCP peer that speaks it, and callbacks that record a server's reports.
 * StartServer binds the three callbacks to one ServerLog. Server threads fill that log under its
 * mutex, and the test reads it through the locked accessors.
 */
#include "SocketTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace nettest {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

// Only the time-out path prints `what` and aborts, so `what` must outlive the watchdog.
Watchdog::Watchdog(const char* what, std::chrono::seconds limit) {
  thread_ = std::thread([this, what, limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!doneChanged_.wait_for(lock, limit, [this] { return done_; })) {
      fprintf(stderr, "hung: %s\n", what);
      std::abort();
    }
  });
}

// Setting done_ under the mutex means the watcher cannot miss it between its check and its wait;
// join returns once the watcher wakes.
Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  doneChanged_.notify_all();
  thread_.join();
}

// Port 0 makes the kernel pick a free port, which getsockname reads back. The port is released
// before returning, so StartServer retries if someone else takes it.
uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Example: payload "split" gives 5A 5A 00 00 00 05 followed by the 5 bytes, 11 in all.
Bytes Framed(const Bytes& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  Bytes frame(6 + payload.size());
  frame[0] = frame[1] = 0x5A;
  for (int i = 0; i < 4; ++i) frame[2 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 6);
  return frame;
}

// On a failed connect socket_ stays -1 and Connected() reports false. TCP_NODELAY lets each
// one-byte write of WriteSlowly leave at once.
RawPeer::RawPeer(uint16_t port) {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(socket_);
    socket_ = -1;
  }
  const int on = 1;
  if (socket_ >= 0) setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawPeer::~RawPeer() {
  if (socket_ >= 0) close(socket_);
}

uint16_t RawPeer::LocalPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void RawPeer::SetReceiveBuffer(int bytes) { setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

// Linger on with zero time makes close send a reset instead of an orderly end of stream.
void RawPeer::Reset() {
  if (socket_ < 0) return;
  const linger abort{1, 0};
  setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(socket_);
  socket_ = -1;
}

// Loops over partial sends and stops quietly on the first error. MSG_NOSIGNAL makes a write to a
// closed peer an error instead of SIGPIPE.
void RawPeer::Write(const Bytes& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t sent = send(socket_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return;
    at += static_cast<size_t>(sent);
  }
}

void RawPeer::WriteSlowly(const Bytes& bytes) {
  for (uint8_t byte : bytes) {
    send(socket_, &byte, 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

// The timeout holds for each wait, not for the whole read. It returns false on time-out, end of
// stream or error, with `out` partly filled.
bool RawPeer::ReadExactly(uint8_t* out, size_t size, int timeoutMs) {
  size_t at = 0;
  while (at < size) {
    pollfd wait{socket_, POLLIN, 0};
    if (poll(&wait, 1, timeoutMs) <= 0) return false;
    const ssize_t got = recv(socket_, out + at, size - at, 0);
    if (got <= 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

// The length is big-endian: header bytes 00 00 01 00 give a 256-byte payload.
bool RawPeer::ReadFrame(Bytes* payload, int timeoutMs) {
  uint8_t header[6];
  if (!ReadExactly(header, 6, timeoutMs) || header[0] != 0x5A || header[1] != 0x5A) return false;
  const uint32_t n = uint32_t{header[2]} << 24 | uint32_t{header[3]} << 16 | uint32_t{header[4]} << 8 | header[5];
  payload->resize(n);
  return ReadExactly(payload->data(), n, timeoutMs);
}

// Polls in 50 ms slices until the deadline and throws away any data still arriving. A zero read,
// or an error other than EINTR or EAGAIN such as a reset, means closed.
bool RawPeer::WaitClosed(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  uint8_t sink[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{socket_, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    const ssize_t got = recv(socket_, sink, sizeof sink, 0);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
  return false;
}

size_t ServerLog::Connected() {
  std::lock_guard<std::mutex> lock(mutex);
  return connected.size();
}

size_t ServerLog::Disconnected() {
  std::lock_guard<std::mutex> lock(mutex);
  return disconnected.size();
}

TqConnect ServerLog::LastConnected() {
  std::lock_guard<std::mutex> lock(mutex);
  return connected.empty() ? nullptr : connected.back();
}

bool ServerLog::WasDisconnected(TqConnect connection) {
  std::lock_guard<std::mutex> lock(mutex);
  return std::find(disconnected.begin(), disconnected.end(), connection) != disconnected.end();
}

std::vector<Bytes> ServerLog::MessagesOf(TqConnect connection) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<Bytes> found;
  for (const auto& [from, payload] : messages)
    if (from == connection) found.push_back(payload);
  return found;
}

// Any status other than TQ_NET_CONNECTED is filed as a disconnect; statuses keeps every report in
// order.
void OnServerStatus(TqServer, TqConnect connection, int32_t status, void* user) {
  auto* log = static_cast<ServerLog*>(user);
  std::lock_guard<std::mutex> lock(log->mutex);
  (status == TQ_NET_CONNECTED ? log->connected : log->disconnected).push_back(connection);
  log->statuses.emplace_back(connection, status);
}

int32_t OnServerCheck(TqServer, TqConnect, const uint8_t*, uint32_t, void* user) {
  return static_cast<ServerLog*>(user)->checkAnswer;
}

// The lock is dropped before echoing or closing, so those calls run without it; messageCount rises
// only after both.
void OnServerData(TqServer, TqConnect connection, const uint8_t* payload, uint32_t length, void* user) {
  auto* log = static_cast<ServerLog*>(user);
  {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->messages.emplace_back(connection, Bytes(payload, payload + length));
  }
  if (log->echo) TqSendConnectData(connection, payload, length);
  if (log->closeOnMessage) log->closeResult = TqDestroyConnect(connection);
  log->messageCount.fetch_add(1);
}

// A port found free may be taken before TqCreateServer binds it, so each attempt uses a fresh one;
// the result is nullptr after 20 failures.
TqServer StartServer(ServerLog& log, uint16_t* port) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    *port = FreePort();
    TqServer server = nullptr;
    if (TqCreateServer(*port, OnServerStatus, &log, OnServerCheck, &log, OnServerData, &log, &server) == TQ_OK)
      return server;
  }
  return nullptr;
}

}  // namespace nettest
