#pragma once
// The manager behind TqSignPadMgr: follows the arrival and removal of the
// sign pad (there is at most one, index 0) and makes pad handles.
//
// Threads: the creating thread owns the manager's event target; the
// hot-plug checks and every presence callback run there. Locks: the manager
// lock (status and pad list), then a pad's index lock.
#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

#include "TqBase.h"
#include "platform/EventTarget.h"

namespace platform {
class DeviceMonitor;
}

struct TqSignPadRec;

struct TqSignPadMgrRec {
 public:
  TqSignPadMgrRec();
  ~TqSignPadMgrRec();
  TqSignPadMgrRec(const TqSignPadMgrRec&) = delete;
  TqSignPadMgrRec& operator=(const TqSignPadMgrRec&) = delete;

  // 18: the vendor library cannot be loaded. Reports a pad present now.
  TqResult Init(DevicePresenceCallback callback, void* user);
  // 10: pads are still open.
  TqResult Uninit();
  TqResult GetCount(int32_t* count);
  // 3: no pad connected, or an index other than 0.
  TqResult CreateSignPad(int32_t index, TqSignPadRec** out);

  QThread* OwnerThread() const { return target_ ? target_->OwnerThread() : nullptr; }
  std::shared_ptr<bool> AliveToken() const { return alive_; }
  void DetachPad(TqSignPadRec* pad);

 private:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam);
  void CheckArrival();
  void CheckRemoval();
  // False when the callback closed the manager.
  bool Report(int32_t event);
  void Shutdown();

  std::unique_ptr<platform::EventTarget> target_;
  std::unique_ptr<platform::DeviceMonitor> monitor_;
  DevicePresenceCallback callback_ = nullptr;
  void* user_ = nullptr;
  bool open_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex lock_;
  int32_t status_ = -1;  // 0 connected, -1 not
  std::vector<TqSignPadRec*> pads_;
};
