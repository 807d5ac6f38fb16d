#pragma once
// One connected TCP socket speaking framed messages: whole-message sends from
// any thread, and a receive thread that reassembles messages and hands each
// to the owner. Shared by the client and the server's connections.
//
// Closing is two steps so that nobody blocks while holding a lock others
// need: Shutdown() (any thread, never blocks) wakes a blocked receive and
// every blocked send; Join() then waits for the receive thread. The socket
// is closed only when the link is destroyed, so a sender holding a reference
// never writes to a reused descriptor.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "TqBase.h"

namespace tq {

class FramedLink {
 public:
  struct Sink {
    // 0 refuses the message and ends the connection. Receive thread.
    std::function<int32_t(std::span<const uint8_t>)> check;
    std::function<void(std::span<const uint8_t>)> data;
    // The loop ended by itself (peer closed, error, broken framing,
    // refusal); not called after Shutdown(). Last thing the thread does.
    std::function<void()> ended;
    // The very last call of the receive thread, whatever ended it; the
    // owner may be gone once it returns.
    std::function<void()> exited;
    // Logged when the framing breaks or the check refuses.
    std::wstring refusalText;
  };

  // Takes the connected socket.
  explicit FramedLink(int socket);
  ~FramedLink();
  FramedLink(const FramedLink&) = delete;
  FramedLink& operator=(const FramedLink&) = delete;

  // Starts the receive thread; false when no thread could be made (the
  // sink is then never called; the owner closes the link).
  bool StartReceiving(Sink sink);

  // Sends one message whole; messages from several threads never
  // interleave. 15 when the link is shut down or the socket fails.
  TqResult Send(const void* payload, uint32_t length);

  void Shutdown();
  bool IsShutDown() const { return shutDown_.load(std::memory_order_acquire); }
  // Waits for the receive thread; not from the receive thread itself.
  void Join();
  // True once the receive thread has run its last line.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // True on any link's receive thread: those must never wait for another
  // receive thread (two callbacks closing each other's links would wait
  // for each other).
  static bool OnReceiveThread();

 private:
  void ReceiveLoop();

  const int socket_;
  Sink sink_;
  std::mutex sendMutex_;
  std::atomic<bool> shutDown_{false};
  std::atomic<bool> finished_{false};
  // Guards receiver_: the thread may end, and its owner join it, while the
  // starting thread is still storing it. Never taken by the thread itself.
  std::mutex receiverMutex_;
  std::thread receiver_;
};

// Socket options every framed connection gets: no Nagle delay, since whole
// messages go out in one write.
void PrepareFramedSocket(int socket);

}  // namespace tq
