#pragma once
// The manager behind TqIdReaderMgr: binds one reader family, holds its
// devices, follows their arrival and removal and makes readers.
//
// Threads: the creating thread owns the manager's event target; opening,
// closing, the rescans after an arrival, the removal checks and every
// presence callback run there. GetCount, CreateReader and the readers' own
// calls may come from any thread.
//
// Locks, in the only order they are ever taken: the manager lock (device
// list and reader list), then a reader's index lock. The family lock is
// never held while another lock is taken or while a callback runs.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "TqBase.h"
#include "identity/readers/IdReaderFamily.h"
#include "platform/EventTarget.h"

class QThread;
struct TqIdReaderRec;

namespace tq {
class IdReaderHotplug;
}

struct TqIdReaderMgrRec {
 public:
  explicit TqIdReaderMgrRec(tq::IdReaderFamilyKind kind);
  ~TqIdReaderMgrRec();
  TqIdReaderMgrRec(const TqIdReaderMgrRec&) = delete;
  TqIdReaderMgrRec& operator=(const TqIdReaderMgrRec&) = delete;

  // Binds the family (the first manager of a family loads its libraries and,
  // when `probe` is set, makes sure a device answers), starts following
  // hot-plug and reports the devices present. 18: a library cannot be
  // loaded; 19: no device answers the probe. A manager whose Open failed is
  // only deleted.
  TqResult Open(bool probe, DevicePresenceCallback callback, void* user);
  // Releases the devices and the family. 6: not the creating thread; 10:
  // readers are still open (nothing changes).
  TqResult Close();
  TqResult GetCount(int32_t* count);
  // 3: no such device.
  TqResult CreateReader(int32_t index, TqIdReaderRec** out);

  // Hot-plug notices, on the creating thread: an arrival rescans one second
  // after the last one; a removal checks the held devices as soon as the
  // event loop runs (never inside the notice).
  void DeviceArrived();
  void DeviceRemoved();

  QThread* OwnerThread() const;
  // False once the manager was closed (a callback may close it while a
  // report runs, even inside Open).
  std::shared_ptr<bool> AliveToken() const { return alive_; }
  tq::IdReaderFamily& Family() { return *family_; }
  std::mutex& FamilyLock() { return shared_.lock; }
  tq::CardBackgrounds Backgrounds() const { return {frontBackground_, backBackground_}; }
  // A closing reader leaves the reader list.
  void DetachReader(TqIdReaderRec* reader);

 private:
  intptr_t OnMessage(uint32_t message, uintptr_t wParam);
  void Rescan();
  void CheckRemoved();
  // Calls the presence callback with no lock held. False when the callback
  // closed the manager: the caller must then return without touching it.
  bool Report(int32_t index, int32_t event);
  TqResult BindFamily(bool probe);
  void ReleaseFamily();
  // Releases the devices, the backgrounds, the event target and the family.
  void Shutdown();

  tq::IdReaderFamilyShared& shared_;
  std::unique_ptr<tq::IdReaderFamily> family_;
  std::unique_ptr<platform::EventTarget> target_;
  std::unique_ptr<tq::IdReaderHotplug> hotplug_;
  DevicePresenceCallback callback_ = nullptr;
  void* user_ = nullptr;
  TqImageRec* frontBackground_ = nullptr;
  TqImageRec* backBackground_ = nullptr;
  bool open_ = false;
  // Cleared by Close; walks that call the user hold a copy to see whether
  // the callback closed the manager under them.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex lock_;                      // the manager lock
  std::vector<int32_t> devices_;         // held device tokens; a device's index is its position
  std::vector<TqIdReaderRec*> readers_;  // open readers, in creation order
};

namespace tq {

// Family selection: the first family in the fixed order whose manager opens.
// When none does, the last family's code.
TqResult CreateIdReaderManager(DevicePresenceCallback callback, void* user, TqIdReaderMgrRec** out);

}  // namespace tq
