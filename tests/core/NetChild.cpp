// Helper process of the socket tests; uses libTqBase.so through its exports.
//   thread-limit  - runs a server under a thread limit with room for exactly
//                   one receive thread: a first peer is served, a second is
//                   closed, the first is still served after it, and a client
//                   cannot be created. Run as root, it first becomes a user
//                   of its own (the limit does not bind root).
//   server-descriptors - runs a server with 64 descriptors while a process
//                   of peers opens 200 connections to it and holds them:
//                   some are served and the rest closed, the process stays
//                   idle (no thread spins: StaysIdle), once the peers
//                   let go a new peer is served, and in the same state again
//                   the server is destroyed within 5 s.
//   client-descriptors - a client retrying at once (interval 0) meets a
//                   process without a descriptor left: nearly idle (as
//                   above); with descriptors back it connects, and it is
//                   destroyed within 5 s.
// Exit codes: 0 as expected; 2 the limit could not be set up here; 3 the
// first peer was not served (thread-limit), no peer was served
// (server-descriptors); 4 the second peer was not closed, the process spun
// (*-descriptors); 5 the first peer was not served afterwards, nothing was
// served once descriptors came free (*-descriptors); 6 the client did not
// fail with 7, a destroy took longer than 5 s (*-descriptors); 7 no server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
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

// A framed message of two bytes.
constexpr uint8_t kFrame[] = {0x5A, 0x5A, 0, 0, 0, 2, 'h', 'i'};

// Sends one framed message and reads the echo back whole.
bool EchoedBack(int s) {
  if (send(s, kFrame, sizeof kFrame, MSG_NOSIGNAL) != sizeof kFrame) return false;
  uint8_t back[sizeof kFrame];
  size_t got = 0;
  while (got < sizeof back) {
    const ssize_t n = ReadWithin(s, back + got, sizeof back - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return std::memcmp(back, kFrame, sizeof kFrame) == 0;
}

int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

TqServer EchoServer(uint16_t* port) {
  TqServer server = nullptr;
  for (int attempt = 0; attempt < 20 && !server; ++attempt) {
    *port = FreePort();
    if (TqCreateServer(*port, nullptr, nullptr, nullptr, nullptr, Echo, nullptr, &server) != TQ_OK) server = nullptr;
  }
  return server;
}

int ThreadLimit() {
  uint16_t port = 0;
  TqServer server = EchoServer(&port);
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

// The descriptor limit of the *-descriptors modes, low enough that a few
// dozen connections use it up.
constexpr rlim_t kDescriptors = 64;
constexpr int kPeers = 200;

bool LowerDescriptorLimit(rlimit* before) {
  getrlimit(RLIMIT_NOFILE, before);
  int open = 0;
  for (int fd = 0; fd < 1024; ++fd) open += fcntl(fd, F_GETFD) != -1;
  const rlimit lowered{kDescriptors, before->rlim_max};
  return open + 8 < static_cast<int>(kDescriptors) && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

// CPU seconds this process (every thread) has used so far.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The threads this process has when it is made, as the scheduler counts
// them: how long each has been runnable (on a CPU or waiting for one). Its
// files are opened while descriptors are to be had, and read again (from
// their start) when none are left.
class ThreadWatch {
 public:
  ThreadWatch() {
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
        if (const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) files_.push_back(fd);
      }
      closedir(tasks);
    }
  }
  ~ThreadWatch() {
    for (const int fd : files_) close(fd);
  }
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;

  bool Empty() const { return files_.empty(); }
  // Nanoseconds runnable so far, a thread at a time (0 for one that ended).
  std::vector<uint64_t> Runnable() const {
    std::vector<uint64_t> times;
    for (const int fd : files_) {
      char text[128] = {};
      unsigned long long onCpu = 0, waiting = 0;
      const ssize_t read = pread(fd, text, sizeof text - 1, 0);
      times.push_back(read > 0 && std::sscanf(text, "%llu %llu", &onCpu, &waiting) == 2 ? onCpu + waiting : 0);
    }
    return times;
  }

 private:
  std::vector<int> files_;
};

// Whether the process stays idle over two seconds of handling its events. A
// thread that spins is runnable the whole time, whatever else the machine
// runs, while a waiting one is only for its wakeups: no thread watched may
// be runnable for half of the time. Threads made after the watch are seen
// in the process's CPU time only, which must stay under half of it too (an
// idle process takes a few hundredths; under ThreadSanitizer on a loaded
// machine up to 0.4 s). Without the scheduler's counts, the CPU time alone:
// under 0.15 s.
bool StaysIdle(const char* what, const ThreadWatch& watch) {
  const double before = CpuSeconds();
  const std::vector<uint64_t> runnableBefore = watch.Runnable();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) TqProcessEvents(50);
  const double used = CpuSeconds() - before;
  const std::vector<uint64_t> runnableAfter = watch.Runnable();
  double busiest = 0;
  for (size_t i = 0; i < runnableAfter.size() && i < runnableBefore.size(); ++i)
    if (runnableAfter[i] >= runnableBefore[i])
      busiest = std::max(busiest, static_cast<double>(runnableAfter[i] - runnableBefore[i]) / 1e9);
  std::fprintf(stderr, "%s: %.3f s of CPU in 2 s; of %zu threads watched the busiest runnable %.3f s\n", what, used,
               runnableAfter.size(), busiest);
  return watch.Empty() ? used < 0.15 : busiest < 1.0 && used < 1.0;
}

// The peers: a process of their own (this program, "peers <port>"), so that
// their descriptors do not count against the server's limit. Takes
// one-letter commands and answers each with two numbers (connections
// served, connections closed by the server):
//   m - opens kPeers connections, sends a message on each and holds them
//   1 - connects until a connection is served (10 s at most), holds it
//   c - closes every connection held
class Peers {
 public:
  explicit Peers(uint16_t port) : port_(port) {}

  void Serve(int commands, int answers) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &limit);
    for (char command; read(commands, &command, 1) == 1;) {
      int counts[2] = {0, 0};
      if (command == 'm') OpenMany(counts);
      if (command == '1') OpenOneServed(counts);
      if (command == 'c') {
        for (int s : held_) close(s);
        held_.clear();
      }
      if (write(answers, counts, sizeof counts) != sizeof counts) return;
    }
  }

 private:
  void OpenMany(int* counts) {
    std::vector<pollfd> waiting;
    for (int i = 0; i < kPeers; ++i) {
      const int s = Connect(port_);
      if (s < 0) continue;
      held_.push_back(s);
      if (send(s, kFrame, sizeof kFrame, MSG_NOSIGNAL) == sizeof kFrame) waiting.push_back({s, POLLIN, 0});
      else ++counts[1];
    }
    // Each is answered (served) or closed; a connection left waiting in
    // the listener's queue is neither.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!waiting.empty() && std::chrono::steady_clock::now() < end) {
      if (poll(waiting.data(), waiting.size(), 100) <= 0) continue;
      for (size_t i = 0; i < waiting.size();) {
        if (!waiting[i].revents) {
          ++i;
          continue;
        }
        uint8_t answer[sizeof kFrame];
        ++counts[recv(waiting[i].fd, answer, sizeof answer, MSG_DONTWAIT) > 0 ? 0 : 1];
        waiting.erase(waiting.begin() + static_cast<long>(i));
      }
    }
  }

  void OpenOneServed(int* counts) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      const int s = Connect(port_);
      if (s >= 0 && EchoedBack(s)) {
        held_.push_back(s);
        counts[0] = 1;
        return;
      }
      if (s >= 0) close(s);
      ++counts[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  const uint16_t port_;
  std::vector<int> held_;
};

// Sends a command to the peers and waits for its answer while handling this
// thread's events (closed connections are finished there); false when no
// answer came within 30 s.
bool Ask(int commands, int answers, char command, int* counts) {
  if (write(commands, &command, 1) != 1) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pollfd wait{answers, POLLIN, 0};
    if (poll(&wait, 1, 0) == 1) return read(answers, counts, 2 * sizeof(int)) == 2 * sizeof(int);
    TqProcessEvents(20);
  }
  return false;
}

// Whether `destroy` returned within 5 s (never more than a second is
// expected; the margin is for loaded machines).
template <typename Destroy>
bool ReturnsSoon(Destroy destroy) {
  const auto start = std::chrono::steady_clock::now();
  destroy();
  return std::chrono::steady_clock::now() - start < std::chrono::seconds(5);
}

int ServerDescriptors() {
  uint16_t port = 0;
  TqServer server = EchoServer(&port);
  if (!server) return 7;
  int commands[2], answers[2];
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, commands[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, answers[1], STDOUT_FILENO);
  const std::string portText = std::to_string(port);
  char* arguments[] = {const_cast<char*>("tq_net_child"), const_cast<char*>("peers"), const_cast<char*>(portText.c_str()),
                       nullptr};
  pid_t peers = -1;
  const int spawned = posix_spawn(&peers, "/proc/self/exe", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(commands[0]);
  close(answers[1]);
  if (spawned != 0) return 2;
  const ThreadWatch watch;
  rlimit before{};
  if (!LowerDescriptorLimit(&before)) return 2;

  int result = 0;
  int counts[2] = {0, 0};
  if (!Ask(commands[1], answers[0], 'm', counts)) result = 2;
  std::fprintf(stderr, "%d served, %d closed\n", counts[0], counts[1]);
  if (!result && counts[0] == 0) result = 3;
  if (!result && !StaysIdle("200 peers held", watch)) result = 4;
  if (!result && (!Ask(commands[1], answers[0], 'c', counts) || !Ask(commands[1], answers[0], '1', counts)))
    result = 2;
  if (!result && counts[0] != 1) result = 5;
  if (!result && !Ask(commands[1], answers[0], 'm', counts)) result = 2;
  if (!result && !ReturnsSoon([&] { TqDestroyServer(server); })) result = 6;
  if (result) TqDestroyServer(server);
  close(commands[1]);  // the peers end
  close(answers[0]);
  waitpid(peers, nullptr, 0);
  setrlimit(RLIMIT_NOFILE, &before);
  return result;
}

void CountConnected(TqClient, int32_t status, void* user) {
  if (status == TQ_NET_CONNECTED) ++*static_cast<int*>(user);
}

int ClientDescriptors() {
  const uint16_t port = FreePort();
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  int connected = 0;
  TqClient client = nullptr;
  if (TqCreateClient(L"127.0.0.1", port, 0, CountConnected, &connected, nullptr, nullptr, data, nullptr, &client) !=
      TQ_OK)
    return 2;
  const ThreadWatch watch;
  rlimit before{};
  if (!LowerDescriptorLimit(&before)) return 2;
  // Taken for a while, not once: the client's own socket comes and goes
  // meanwhile, and with it the last free descriptor.
  std::vector<int> taken;
  const auto filled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < filled)
    if (const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0) taken.push_back(fd);
  int result = StaysIdle("client without descriptors", watch) ? 0 : 4;
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);

  TqServer server = nullptr;
  if (TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, Echo, nullptr, &server) != TQ_OK) result = 2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!result && connected == 0 && std::chrono::steady_clock::now() < end) TqProcessEvents(20);
  if (!result && connected == 0) result = 5;
  if (!ReturnsSoon([&] { TqDestroyClient(client); }) && !result) result = 6;
  if (server) TqDestroyServer(server);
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
  if (argc == 3 && std::strcmp(argv[1], "peers") == 0) {
    Peers(static_cast<uint16_t>(std::atoi(argv[2]))).Serve(STDIN_FILENO, STDOUT_FILENO);
    return 0;
  }
  const struct {
    const char* mode;
    int (*run)();
  } modes[] = {{"server-descriptors", ServerDescriptors}, {"client-descriptors", ClientDescriptors}};
  for (const auto& [mode, run] : modes) {
    if (argc != 2 || std::strcmp(argv[1], mode) != 0) continue;
    // An event loop for the reports and for finishing closed connections.
    if (TqInitSdk() != TQ_OK || TqCreateApplication() != TQ_OK) return 7;
    const int result = run();
    TqDestroyApplication();
    TqDeinitSdk();
    return result;
  }
  std::fprintf(stderr, "usage: thread-limit | server-descriptors | client-descriptors\n");
  return 1;
}
