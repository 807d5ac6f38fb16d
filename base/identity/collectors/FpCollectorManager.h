#pragma once
// The manager behind TqFpCollectorMgr: binds one collector family, knows
// whether its sensor (always index 0) is present, reports its arrival and
// removal, and makes collectors.
//
// Threads: the creating thread owns the manager's event target; opening,
// closing, the presence checks after hot-plug notices and every presence
// callback run there. GetCount and CreateFpCollector may come from any
// thread.
//
// Locks, in the only order they are taken: the manager lock (present flag,
// collector list), then a collector's index lock. The family lock is never
// held while another lock is taken or while a callback runs.
#include <memory>
#include <mutex>
#include <vector>

#include "TqBase.h"
#include "identity/collectors/FpCollectorFamily.h"
#include "platform/EventTarget.h"

class QThread;

namespace platform {
class DeviceMonitor;
}

struct TqFpCollectorMgrRec {
 public:
  explicit TqFpCollectorMgrRec(tq::FpFamilyKind kind);
  ~TqFpCollectorMgrRec();
  TqFpCollectorMgrRec(const TqFpCollectorMgrRec&) = delete;
  TqFpCollectorMgrRec& operator=(const TqFpCollectorMgrRec&) = delete;

  // Binds the family (its first manager loads the library and, with
  // `requireDevice`, checks for a sensor), starts following hot-plug and
  // reports a sensor already present. 18, 19 and libzkfp's 1: see
  // FpCollectorFamily::Load.
  TqResult Open(bool requireDevice, DevicePresenceCallback callback, void* user);
  // 6: not the creating thread; 10: collectors are still open.
  TqResult Close();
  TqResult GetCount(int32_t* count);
  // 3: no sensor present, index not 0 or null out.
  TqResult CreateFpCollector(int32_t index, TqFpCollectorRec** out);

  QThread* OwnerThread() const;
  std::shared_ptr<bool> AliveToken() const { return alive_; }
  tq::FpCollectorFamily& Family() { return *family_; }
  std::mutex& FamilyLock() { return shared_.lock; }
  void DetachCollector(TqFpCollectorRec* collector);

 private:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam);
  bool SensorPresent();
  void CheckArrival();
  void CheckRemoval();
  bool Report(int32_t event);
  TqResult BindFamily(bool requireDevice);
  void Shutdown();

  tq::FpFamilyShared& shared_;
  std::unique_ptr<tq::FpCollectorFamily> family_;
  std::unique_ptr<platform::EventTarget> target_;
  std::unique_ptr<platform::DeviceMonitor> hotplug_;
  DevicePresenceCallback callback_ = nullptr;
  void* user_ = nullptr;
  bool open_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex lock_;  // the manager lock
  bool present_ = false;
  std::vector<TqFpCollectorRec*> collectors_;  // in creation order
};

namespace tq {

// The family of `classId` (null: the first family in the fixed order whose
// sensor answers). 3: an unknown class id.
TqResult CreateFpCollectorManager(const wchar_t* classId, DevicePresenceCallback callback, void* user,
                                  TqFpCollectorMgrRec** out);

}  // namespace tq
