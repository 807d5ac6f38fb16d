#pragma once
// Plain-socket peers and recorders for the framed TCP tests.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;

// Ends the process when a step that must return does not: a hang would
// otherwise stall the suite without a word.
class Watchdog {
 public:
  explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(30));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::thread thread_;
};

// A loopback port nobody listens on right now.
uint16_t FreePort();

// The framed form of a payload.
Bytes Framed(const Bytes& payload);

// A plain TCP connection to 127.0.0.1.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port);
  ~RawPeer();
  bool Connected() const { return socket_ >= 0; }
  uint16_t LocalPort() const;
  void Write(const Bytes& bytes);
  // Sends byte by byte, each its own write with a short pause, so the other
  // side meets the stream in many small reads.
  void WriteSlowly(const Bytes& bytes);
  // Reads one framed message; false on end of stream or time-out.
  bool ReadFrame(Bytes* payload, int timeoutMs = 5000);
  // True once the other side has closed (end of stream or reset).
  bool WaitClosed(int timeoutMs = 5000);
  void SetReceiveBuffer(int bytes);
  // Closes with a reset instead of an orderly end of stream.
  void Reset();

 private:
  bool ReadExactly(uint8_t* out, size_t size, int timeoutMs);
  int socket_ = -1;
};

// Records what a server reports; callbacks of every thread land here.
struct ServerLog {
  std::mutex mutex;
  std::vector<TqConnect> connected, disconnected;
  std::vector<std::pair<TqConnect, int32_t>> statuses;  // every report, in the order given
  std::vector<std::pair<TqConnect, Bytes>> messages;
  std::atomic<int> messageCount{0};
  int32_t checkAnswer = 1;  // what the check callback returns
  bool echo = false;        // data callback sends each message back
  bool closeOnMessage = false;  // data callback closes its own connection
  std::atomic<int> closeResult{-1};

  size_t Connected();
  size_t Disconnected();
  std::vector<Bytes> MessagesOf(TqConnect connection);
  bool WasDisconnected(TqConnect connection);
  TqConnect LastConnected();
};

void OnServerStatus(TqServer, TqConnect connection, int32_t status, void* user);
int32_t OnServerCheck(TqServer, TqConnect, const uint8_t*, uint32_t, void* user);
void OnServerData(TqServer, TqConnect connection, const uint8_t* payload, uint32_t length, void* user);

// Starts a server on a free port with the log's callbacks.
TqServer StartServer(ServerLog& log, uint16_t* port);

}  // namespace nettest
