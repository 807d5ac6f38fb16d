// Helper process of the socket tests; uses libTqBase.so through its exports.
//   thread-limit  - runs a server under a thread limit with room for exactly
//                   one receive thread: a first peer is served, a second is
//                   closed, the first is still served after it, and a client
//                   cannot be created. Run as root, it first becomes a user
//                   of its own (the limit does not bind root).
// Exit codes: 0 as expected; 2 the limit could not be set up here; 3 the
// first peer was not served; 4 the second peer was not closed; 5 the first
// peer was not served afterwards; 6 the client did not fail with 7; 7 no
// server.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "TqBase.h"

namespace {

// A user id no account has, so that the processes counted against the
// limit are this one's threads only.
constexpr uid_t kLoneUser = 2147480001;

void Echo(TqServer, TqConnect connection, const uint8_t* payload, uint32_t length, void*) {
  TqSendConnectData(connection, payload, length);
}

// A loopback port nobody listens on right now.
uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

int Connect(uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Reads up to `size` bytes within 5 seconds; the count (0: closed, -1:
// nothing in time or an error).
ssize_t ReadWithin(int s, uint8_t* buffer, size_t size) {
  pollfd wait{s, POLLIN, 0};
  if (poll(&wait, 1, 5000) != 1) return -1;
  return recv(s, buffer, size, 0);
}

// Sends one framed message and reads the echo back whole.
bool EchoedBack(int s) {
  const uint8_t frame[] = {0x5A, 0x5A, 0, 0, 0, 2, 'h', 'i'};
  if (send(s, frame, sizeof frame, MSG_NOSIGNAL) != sizeof frame) return false;
  uint8_t back[sizeof frame];
  size_t got = 0;
  while (got < sizeof back) {
    const ssize_t n = ReadWithin(s, back + got, sizeof back - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return std::memcmp(back, frame, sizeof frame) == 0;
}

int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

int ThreadLimit() {
  TqServer server = nullptr;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 20 && !server; ++attempt) {
    port = FreePort();
    if (TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, Echo, nullptr, &server) != TQ_OK) server = nullptr;
  }
  if (!server) return 7;
  if (getuid() == 0 && setresuid(kLoneUser, kLoneUser, kLoneUser) != 0) return 2;
  rlimit limit{};
  getrlimit(RLIMIT_NPROC, &limit);
  const int threads = ThreadsNow();
  if (threads <= 0 || limit.rlim_max < static_cast<rlim_t>(threads + 1)) return 2;
  // Room for one thread more than there are now.
  const rlimit lowered{static_cast<rlim_t>(threads + 1), limit.rlim_max};
  if (setrlimit(RLIMIT_NPROC, &lowered) != 0) return 2;

  int result = 0;
  const int first = Connect(port);
  if (first < 0 || !EchoedBack(first)) result = 3;
  const int second = result ? -1 : Connect(port);
  uint8_t byte;
  if (!result && (second < 0 || ReadWithin(second, &byte, 1) != 0)) result = 4;
  if (!result && !EchoedBack(first)) result = 5;
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  TqClient client = nullptr;
  if (!result && TqCreateClient(L"127.0.0.1", port, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr,
                                &client) != TQ_E_NO_MEMORY)
    result = 6;
  // Room again for whatever runs at exit (a leak checker's thread).
  setrlimit(RLIMIT_NPROC, &limit);
  if (client) TqDestroyClient(client);
  if (first >= 0) close(first);
  if (second >= 0) close(second);
  TqDestroyServer(server);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "thread-limit") == 0) {
    if (TqInitSdk() != TQ_OK) return 7;
    const int result = ThreadLimit();
    TqDeinitSdk();
    return result;
  }
  std::fprintf(stderr, "usage: thread-limit\n");
  return 1;
}
