#pragma once
// The record behind TqServer: a listening socket, its accept thread, and
// the event target on the creating thread that reports connections. The
// connections themselves live in the registry (ServerConnection.h).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "core/net/ServerConnection.h"
#include "core/net/WakeEvent.h"
#include "platform/EventTarget.h"

struct TqServerRec {
 public:
  struct Callbacks {
    TqServerStatusCallback status;
    void* statusUser;
    TqServerCheckCallback check;
    void* checkUser;
    TqServerDataCallback data;
    void* dataUser;
  };

  // Listens and starts accepting; on the creating thread. 15: not bound or
  // not listening; 7: no thread to accept on.
  static TqResult Create(uint16_t port, const Callbacks& callbacks, TqServerRec** out);
  // Stops accepting, closes every connection without reports, and waits
  // for every thread of the server.
  ~TqServerRec();

  QThread* OwnerThread() const { return target_->OwnerThread(); }

  // Closes a connection taken off the registry. From a receive thread the
  // wait for the connection's thread is left to the creating thread.
  void CloseConnection(const tq::ConnectionPtr& connection);

 private:
  TqServerRec(int listener, uint16_t port, const Callbacks& callbacks);
  void AcceptLoop();
  // Takes one waiting connection and serves it, or closes it when there is
  // no descriptor to serve it with; false when it had to stay waiting.
  bool AcceptOne();
  // `shortage`: the error accepting met.
  bool TurnAwayOne(int shortage);
  void Accepted(int socket, const struct sockaddr_in& peer);
  intptr_t Handle(uint32_t message, uintptr_t wParam);
  void ReapFinished(bool all);

  const int listener_;
  const uint16_t port_;
  const Callbacks callbacks_;
  std::unique_ptr<platform::EventTarget> target_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires when destroyed
  tq::WakeEvent stop_;  // ends the accept thread
  int reserve_;         // accept thread only, once started
  bool shortLogged_ = false;  // accept thread only: a shortage was logged
  std::thread acceptor_;
  std::mutex reapMutex_;
  std::vector<tq::ConnectionPtr> closing_;  // closed from receive threads, not yet joined
  // Receive threads still running, including those of connections already
  // taken off the registry by some other thread; guarded by reapMutex_.
  int receivers_ = 0;
  std::condition_variable receiverExited_;
};
