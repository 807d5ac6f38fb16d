// Framed TCP on loopback: round trips per second and one-way throughput of
// the SDK's client and server, beside a plain pair of loopback sockets doing
// the same framing with blocking calls on two threads (bench/compare.sh
// prints the ratios). And HTTP downloads over loopback: into a file, the
// SDK's beside the curl command's (counter cpu_seconds, the CPU time per
// download); into a stream, the SDK's beside a plain libcurl program keeping
// the body in memory that it grows by doubling (counters sdk_cpu_ms,
// libcurl_cpu_ms and cpu_ratio, medians over the downloads).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TqBase.h"

namespace {

// Counts what arrives and lets the sender wait for a total.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t messages = 0;

  void Add() {
    std::lock_guard<std::mutex> lock(mutex);
    ++messages;
    changed.notify_all();
  }
  void WaitFor(uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return messages >= count; });
  }
};

uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// An SDK server that echoes (or only counts) and a client connected to it.
class SdkPair {
 public:
  explicit SdkPair(bool echo) : echo_(echo) {
    TqInitSdk();
    auto serverData = [](TqServer, TqConnect connection, const uint8_t* payload, uint32_t length, void* user) {
      auto* self = static_cast<SdkPair*>(user);
      if (self->echo_)
        TqSendConnectData(connection, payload, length);
      else
        self->arrivals.Add();
    };
    auto clientData = [](TqClient, const uint8_t*, uint32_t, void* user) { static_cast<SdkPair*>(user)->arrivals.Add(); };
    auto status = [](TqClient, int32_t status, void* user) {
      static_cast<SdkPair*>(user)->connected_ = status == TQ_NET_CONNECTED;
    };
    uint16_t port = 0;
    for (int attempt = 0; attempt < 20 && !server_; ++attempt) {
      port = FreePort();
      TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, serverData, this, &server_);
    }
    TqCreateClient(L"127.0.0.1", port, 10, status, this, nullptr, nullptr, clientData, this, &client_);
    while (!connected_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ~SdkPair() {
    TqDestroyClient(client_);
    TqDestroyServer(server_);
    TqDeinitSdk();
  }
  void Send(const std::vector<uint8_t>& payload) {
    TqSendClientData(client_, payload.data(), static_cast<uint32_t>(payload.size()));
  }
  Arrivals arrivals;

 private:
  const bool echo_;
  bool connected_ = false;
  TqServer server_ = nullptr;
  TqClient client_ = nullptr;
};

// The same framing over a plain loopback connection: a writev of header and
// payload, and a receiving thread on each side that reads the header, then
// the payload, with blocking calls.
class PlainPair {
 public:
  explicit PlainPair(bool echo) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    client_ = socket(AF_INET, SOCK_STREAM, 0);
    connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    server_ = accept(listener, nullptr, nullptr);
    close(listener);
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(server_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    serverThread_ = std::thread([this, echo] {
      std::vector<uint8_t> payload;
      while (ReadFrame(server_, &payload)) echo ? (void)WriteFrame(server_, payload) : arrivals.Add();
    });
    clientThread_ = std::thread([this] {
      std::vector<uint8_t> payload;
      while (ReadFrame(client_, &payload)) arrivals.Add();
    });
  }
  ~PlainPair() {
    shutdown(client_, SHUT_RDWR);
    shutdown(server_, SHUT_RDWR);
    serverThread_.join();
    clientThread_.join();
    close(client_);
    close(server_);
  }
  void Send(const std::vector<uint8_t>& payload) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    WriteFrame(client_, payload);
  }
  Arrivals arrivals;

 private:
  static bool ReadExactly(int s, uint8_t* out, size_t size) {
    for (size_t at = 0; at < size;) {
      const ssize_t got = recv(s, out + at, size - at, 0);
      if (got <= 0) return false;
      at += static_cast<size_t>(got);
    }
    return true;
  }
  static bool ReadFrame(int s, std::vector<uint8_t>* payload) {
    uint8_t header[6];
    if (!ReadExactly(s, header, 6) || header[0] != 0x5A || header[1] != 0x5A) return false;
    payload->resize(uint32_t{header[2]} << 24 | uint32_t{header[3]} << 16 | uint32_t{header[4]} << 8 | header[5]);
    return ReadExactly(s, payload->data(), payload->size());
  }
  static bool WriteFrame(int s, const std::vector<uint8_t>& payload) {
    const uint32_t n = static_cast<uint32_t>(payload.size());
    uint8_t header[6] = {0x5A, 0x5A, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    iovec parts[2] = {{header, 6}, {const_cast<uint8_t*>(payload.data()), payload.size()}};
    size_t left = 6 + payload.size();
    iovec* next = parts;
    int count = 2;
    while (left > 0) {
      const ssize_t sent = writev(s, next, count);
      if (sent <= 0) return false;
      left -= static_cast<size_t>(sent);
      for (size_t done = static_cast<size_t>(sent); count > 0 && done > 0;) {
        const size_t take = std::min(done, next->iov_len);
        next->iov_base = static_cast<uint8_t*>(next->iov_base) + take;
        next->iov_len -= take;
        done -= take;
        if (next->iov_len == 0) {
          ++next;
          --count;
        }
      }
    }
    return true;
  }

  int client_ = -1, server_ = -1;
  std::mutex sendMutex_;
  std::thread serverThread_, clientThread_;
};

template <typename Pair>
void BM_RoundTrip(benchmark::State& state) {
  Pair pair(true);
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x42);
  uint64_t sent = 0;
  for (auto _ : state) {
    pair.Send(payload);
    pair.arrivals.WaitFor(++sent);
  }
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
}

template <typename Pair>
void BM_Throughput(benchmark::State& state) {
  Pair pair(false);
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x42);
  constexpr int kBurst = 64;
  uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) pair.Send(payload);
    sent += kBurst;
    pair.arrivals.WaitFor(sent);
  }
  state.SetBytesProcessed(static_cast<int64_t>(sent * payload.size()));
}

// An HTTP server on loopback that answers each GET /<n> with n bytes, one
// connection at a time, from a buffer (the server's own CPU is no part of
// what is measured: it runs on a thread or process of its own).
class BulkHttpServer {
 public:
  BulkHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~BulkHttpServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string Url(uint64_t bytes) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(bytes);
  }

 private:
  void Serve() {
    const std::vector<char> piece(1 << 20, 'x');
    for (;;) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string request;
      char buffer[4096];
      ssize_t got;
      while (request.find("\r\n\r\n") == std::string::npos && (got = recv(connection, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<size_t>(got));
      const size_t slash = request.find('/');
      const uint64_t bytes = slash == std::string::npos ? 0 : std::strtoull(request.c_str() + slash + 1, nullptr, 10);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) + "\r\nConnection: close\r\n\r\n";
      bool ok = send(connection, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
      for (uint64_t left = bytes; ok && left > 0;) {
        const ssize_t sent = send(connection, piece.data(), std::min<uint64_t>(left, piece.size()), MSG_NOSIGNAL);
        ok = sent > 0;
        if (ok) left -= static_cast<uint64_t>(sent);
      }
      close(connection);
    }
  }
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::string DownloadTarget() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/net_bench_download." + std::to_string(getpid());
}

// TqDownloadUrlFile; its CPU is the calling thread's, where libcurl runs.
void BM_HttpDownload_Sdk(benchmark::State& state) {
  TqInitSdk();
  BulkHttpServer server;
  const std::string url = server.Url(static_cast<uint64_t>(state.range(0)));
  const std::wstring wideUrl(url.begin(), url.end());
  const std::string target = DownloadTarget();
  const std::wstring wideTarget(target.begin(), target.end());
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    if (TqDownloadUrlFile(wideUrl.c_str(), wideTarget.c_str()) != TQ_OK) state.SkipWithError("download failed");
    cpu += ThreadCpuSeconds() - start;
  }
  unlink(target.c_str());
  TqDeinitSdk();
  state.counters["cpu_seconds"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The curl command on the same download; its CPU is the child's.
void BM_HttpDownload_Curl(benchmark::State& state) {
  BulkHttpServer server;
  const std::string url = server.Url(static_cast<uint64_t>(state.range(0)));
  const std::string target = DownloadTarget();
  double cpu = 0;
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      execlp("curl", "curl", "-s", "-o", target.c_str(), url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed or is missing");
      break;
    }
    cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  }
  unlink(target.c_str());
  state.counters["cpu_seconds"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The body in a block of its own that doubles whenever it is full (realloc),
// as a plain libcurl program keeps a download in memory.
struct DoublingBody {
  char* data = nullptr;
  size_t size = 0;
  size_t room = 0;
  ~DoublingBody() { std::free(data); }

  static size_t Append(char* piece, size_t size, size_t count, void* self) {
    auto* body = static_cast<DoublingBody*>(self);
    const size_t bytes = size * count;
    if (body->size + bytes > body->room) {
      size_t room = body->room ? body->room : 16384;
      while (room < body->size + bytes) room *= 2;
      char* grown = static_cast<char*>(std::realloc(body->data, room));
      if (!grown) return 0;
      body->data = grown;
      body->room = room;
    }
    std::memcpy(body->data + body->size, piece, bytes);
    body->size += bytes;
    return bytes;
  }
};

// One download by libcurl alone into doubling memory: whether the whole
// body came.
bool PlainLibcurlDownload(const std::string& url, uint64_t expected) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  DoublingBody body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DoublingBody::Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 102400L);
  const bool ok = curl_easy_perform(curl) == CURLE_OK && body.size == expected;
  curl_easy_cleanup(curl);
  return ok;
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// TqDownloadUrlFileToStream and the plain libcurl download of the same body,
// in turns (each goes first every other time, so a busy spell slows both
// alike), each on the calling thread: the CPU time of each.
void BM_HttpDownloadToStream_VsLibcurl(benchmark::State& state) {
  TqInitSdk();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  BulkHttpServer server;
  const uint64_t bytes = static_cast<uint64_t>(state.range(0));
  const std::string url = server.Url(bytes);
  const std::wstring wideUrl(url.begin(), url.end());
  TqStream stream = nullptr;
  TqCreateStream(&stream);
  auto sdk = [&] {
    uint64_t size = 0;
    return TqDownloadUrlFileToStream(wideUrl.c_str(), stream) == TQ_OK &&
           TqGetStreamSize(stream, &size) == TQ_OK && size == bytes;
  };
  auto plain = [&] { return PlainLibcurlDownload(url, bytes); };
  std::vector<double> sdkMs, plainMs, ratios;
  bool sdkFirst = true;
  for (auto _ : state) {
    double cpu[2] = {};
    for (int turn = 0; turn < 2; ++turn) {
      const bool ours = (turn == 0) == sdkFirst;
      const double start = ThreadCpuSeconds();
      if (!(ours ? sdk() : plain())) state.SkipWithError(ours ? "SDK download failed" : "libcurl download failed");
      cpu[ours ? 0 : 1] = (ThreadCpuSeconds() - start) * 1000;
    }
    sdkFirst = !sdkFirst;
    sdkMs.push_back(cpu[0]);
    plainMs.push_back(cpu[1]);
    if (cpu[1] > 0) ratios.push_back(cpu[0] / cpu[1]);
  }
  TqDestroyStream(stream);
  TqDeinitSdk();
  state.counters["sdk_cpu_ms"] = MedianOf(sdkMs);
  state.counters["libcurl_cpu_ms"] = MedianOf(plainMs);
  state.counters["cpu_ratio"] = MedianOf(ratios);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * state.range(0));
}

BENCHMARK(BM_HttpDownload_Sdk)->Arg(200 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpDownload_Curl)->Arg(200 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpDownloadToStream_VsLibcurl)->Arg(100 << 20)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every size both ways, as bench/compare.sh prints them.
BENCHMARK_TEMPLATE(BM_RoundTrip, SdkPair)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RoundTrip, PlainPair)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, SdkPair)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, PlainPair)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
