#pragma once
// The record behind TqClient: a connect thread that keeps (re)connecting to
// one IPv4 address, at most one framed link at a time, and the event target
// on the creating thread that reports connecting and disconnecting.
//
// A lost link is finished on the creating thread (its receive thread posts,
// the target's handler closes it and reports), and only then does the
// connect thread, after the reconnect interval, try again: the reconnect
// cycle runs while the creating thread handles its events.
#include <cstdint>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <thread>

#include "TqBase.h"
#include "core/net/FramedLink.h"
#include "core/net/WakeEvent.h"
#include "platform/EventTarget.h"

struct TqClientRec {
 public:
  struct Callbacks {
    TqClientStatusCallback status;
    void* statusUser;
    TqClientCheckCallback check;
    void* checkUser;
    TqClientDataCallback data;
    void* dataUser;
  };

  // On the creating thread; starts connecting at once. 7: no thread to
  // connect on.
  static TqResult Create(const sockaddr_in& server, uint32_t reconnectMs, const Callbacks& callbacks,
                         TqClientRec** out);
  // Stops the connect thread and closes the link without a report.
  ~TqClientRec();

  QThread* OwnerThread() const { return target_->OwnerThread(); }
  TqResult Send(const void* data, uint32_t length);

 private:
  TqClientRec(const sockaddr_in& server, uint32_t reconnectMs, const Callbacks& callbacks);
  // How a connect attempt ended.
  enum class Attempt { kConnected, kFailed, kShortOfResources };
  void ConnectLoop();
  Attempt TryConnect();
  // Closes the current link, if any; says whether there was one.
  bool Disconnect();
  intptr_t Handle(uint32_t message);
  // Waits until `event` (none: null) is signalled (and resets it) or the
  // time passes (-1: no limit); false when stopped meanwhile.
  bool WaitFor(tq::WakeEvent* event, int timeoutMs);

  const sockaddr_in server_;
  const uint32_t reconnectMs_;
  const Callbacks callbacks_;
  std::unique_ptr<platform::EventTarget> target_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  tq::WakeEvent stopEvent_;
  tq::WakeEvent disconnectedEvent_;
  int shortAttempts_ = 0;  // connect thread only: attempts in a row without a socket
  // Guards link_; held while a link starts and while its end is posted, so
  // that its connect report always goes first.
  std::mutex mutex_;
  std::shared_ptr<tq::FramedLink> link_;     // null while not connected
  std::thread connector_;
};

namespace tq {
// Parses dotted IPv4 text; false for anything else (no name lookup).
bool ParseIpv4(const wchar_t* text, uint16_t port, sockaddr_in* address);
}  // namespace tq
