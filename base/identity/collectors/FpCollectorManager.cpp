/*
 * Watches one family's sensor for one caller and reports arrivals and removals on the creating
 * thread. Open binds the family (the first manager loads the library), starts a hotplug monitor
 * and reports or probes presence. Monitor notices become a delayed timer for arrivals or a posted
 * message for removals. CheckArrival and CheckRemoval then probe the sensor under the family lock
 * and call the user. present_ and collectors_ are guarded by lock_, and alive_ tells the code
 * after a user callback whether that callback destroyed the manager.
 */
#include "identity/collectors/FpCollectorManager.h"

#include <algorithm>
#include <cwchar>

#include "core/sdk/SdkState.h"
#include "identity/collectors/FpCollector.h"
#include "platform/DeviceMonitor.h"

namespace tq {
namespace {

constexpr uint32_t kArrivalTimer = 1;
// Equal to the collector's report message, but each is handled by its own event target.
constexpr uint32_t kCheckRemovalMessage = platform::kUserMessage + 100;
// Arrival is probed one second after the notice, not at the moment it comes.
constexpr int kArrivalDelayMs = 1000;

std::string LibraryPath(const FpFamilyTraits& traits) {
  return platform::LibraryFileName(LibraryFolder(traits.section) + traits.library);
}

}  // namespace
}  // namespace tq

using namespace tq;

TqFpCollectorMgrRec::TqFpCollectorMgrRec(FpFamilyKind kind)
    : shared_(FpFamilyState(kind)), family_(MakeFpCollectorFamily(kind, shared_)) {}

TqFpCollectorMgrRec::~TqFpCollectorMgrRec() {
  if (open_) Shutdown();
}

TqResult TqFpCollectorMgrRec::BindFamily(bool requireDevice) {
  std::lock_guard registry(FpFamilyRegistryLock());
  // Only the first manager of a family loads the library; if loading fails the count stays
  // unchanged.
  if (shared_.managers == 0)
    if (TqResult r = family_->Load(LibraryPath(family_->Traits()), requireDevice)) return r;
  ++shared_.managers;
  return TQ_OK;
}

TqResult TqFpCollectorMgrRec::Open(bool requireDevice, DevicePresenceCallback callback, void* user) {
  if (TqResult r = BindFamily(requireDevice)) return r;
  // Set only after binding succeeds, so the destructor's Shutdown releases only what was bound.
  open_ = true;
  target_ = std::make_unique<platform::EventTarget>(
      [this](uint32_t message, uintptr_t wParam, intptr_t) { return OnMessage(message, wParam); });
  hotplug_ = std::make_unique<platform::DeviceMonitor>(
      std::vector<std::string>{family_->Traits().hotplugSubsystem},
      [this](platform::DeviceChange change, const platform::DeviceInfo&) {
        // The user is never called from inside the monitor's notice.
        if (change == platform::DeviceChange::Arrived) target_->SetTimer(kArrivalTimer, kArrivalDelayMs);
        else if (!family_->PresentFromLoad()) target_->Post(kCheckRemovalMessage);
      });
  callback_ = callback;
  user_ = user;
  // A family that opens its reader at load is present at once and ignores removal notices.
  if (family_->PresentFromLoad()) {
    {
      std::lock_guard manager(lock_);
      present_ = true;
    }
    Report(TQ_DEVICE_ARRIVED);
  } else {
    CheckArrival();
  }
  return TQ_OK;
}

TqResult TqFpCollectorMgrRec::Close() {
  if (!open_) return TQ_OK;
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  {
    std::lock_guard manager(lock_);
    // The manager stays open while any collector created from it is not closed.
    if (!collectors_.empty()) return TQ_E_CHILDREN_OPEN;
  }
  Shutdown();
  return TQ_OK;
}

void TqFpCollectorMgrRec::Shutdown() {
  *alive_ = false;
  {
    std::lock_guard manager(lock_);
    present_ = false;
  }
  // The monitor is stopped before the target it posts to is destroyed.
  hotplug_.reset();
  target_.reset();
  open_ = false;
  std::lock_guard registry(FpFamilyRegistryLock());
  // The last manager of the family unloads the library.
  if (--shared_.managers == 0) family_->Unload();
}

TqResult TqFpCollectorMgrRec::GetCount(int32_t* count) {
  if (!count) return TQ_E_BAD_ARGUMENT;
  std::lock_guard manager(lock_);
  *count = present_ ? 1 : 0;
  return TQ_OK;
}

TqResult TqFpCollectorMgrRec::CreateFpCollector(int32_t index, TqFpCollectorRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  std::lock_guard manager(lock_);
  if (!present_ || index != 0) return TQ_E_BAD_ARGUMENT;
  auto* collector = new TqFpCollectorRec(this);
  collectors_.push_back(collector);
  *out = collector;
  return TQ_OK;
}

void TqFpCollectorMgrRec::DetachCollector(TqFpCollectorRec* collector) {
  std::lock_guard manager(lock_);
  std::erase(collectors_, collector);
}

QThread* TqFpCollectorMgrRec::OwnerThread() const { return target_ ? target_->OwnerThread() : nullptr; }

intptr_t TqFpCollectorMgrRec::OnMessage(uint32_t message, uintptr_t wParam) {
  if (message == platform::kTimerMessage && wParam == kArrivalTimer) {
    // Stopped at the first tick, so each arrival notice leads to a single check.
    target_->KillTimer(kArrivalTimer);
    CheckArrival();
  } else if (message == kCheckRemovalMessage) {
    CheckRemoval();
  }
  return 0;
}

bool TqFpCollectorMgrRec::SensorPresent() {
  std::lock_guard family(shared_.lock);
  return family_->Present();
}

bool TqFpCollectorMgrRec::Report(int32_t event) {
  if (!callback_) return true;
  const std::shared_ptr<bool> alive = alive_;
  callback_(this, 0, event, user_);
  // False when the callback destroyed the manager; the caller must then touch no member.
  return *alive;
}

void TqFpCollectorMgrRec::CheckArrival() {
  {
    std::lock_guard manager(lock_);
    if (present_) return;
  }
  if (!SensorPresent()) return;
  {
    std::lock_guard manager(lock_);
    present_ = true;
  }
  Report(TQ_DEVICE_ARRIVED);
}

// The removal is reported while the collectors still read index 0; only
// then do they lose their index.
void TqFpCollectorMgrRec::CheckRemoval() {
  {
    std::lock_guard manager(lock_);
    if (!present_) return;
  }
  if (SensorPresent()) return;
  // When the callback destroyed the manager, nothing is left to unbind.
  if (!Report(TQ_DEVICE_REMOVED)) return;
  std::lock_guard manager(lock_);
  for (TqFpCollectorRec* collector : collectors_) collector->Unbind();
  present_ = false;
}

namespace tq {
namespace {

struct ClassEntry {
  const wchar_t* classId;
  FpFamilyKind kind;
};

// The order matters when no class is named: families are tried from the first entry down.
constexpr ClassEntry kClassIds[] = {
    {TQ_CLSID_FP_COLLECTOR_ZKFP, FpFamilyKind::kZkfp},
    {TQ_CLSID_FP_COLLECTOR_ID_FPRCAP, FpFamilyKind::kIdFprCap},
    {TQ_CLSID_FP_COLLECTOR_ZV, FpFamilyKind::kZv},
    {TQ_CLSID_FP_COLLECTOR_ZAZ, FpFamilyKind::kZaz},
};

// Opens one manager; hands it out on success. A callback that destroyed the
// manager it was given during Open leaves nothing to hand out.
TqResult TryFamily(FpFamilyKind kind, bool requireDevice, DevicePresenceCallback callback, void* user,
                   TqFpCollectorMgrRec** out) {
  auto manager = std::make_unique<TqFpCollectorMgrRec>(kind);
  const std::shared_ptr<bool> alive = manager->AliveToken();
  const TqResult result = manager->Open(requireDevice, callback, user);
  if (!*alive) {
    // The callback has already destroyed the manager, so ownership is dropped without a second
    // delete.
    manager.release();
    return TQ_E_FAILED;
  }
  if (result == TQ_OK) *out = manager.release();
  return result;
}

}  // namespace

TqResult CreateFpCollectorManager(const wchar_t* classId, DevicePresenceCallback callback, void* user,
                                  TqFpCollectorMgrRec** out) {
  if (classId) {
    for (const ClassEntry& entry : kClassIds)
      if (std::wcscmp(classId, entry.classId) == 0) return TryFamily(entry.kind, false, callback, user, out);
    return TQ_E_BAD_ARGUMENT;
  }
  // When every family fails, the last family's error is returned.
  TqResult result = TQ_E_FAILED;
  for (const ClassEntry& entry : kClassIds) {
    result = TryFamily(entry.kind, true, callback, user, out);
    if (result == TQ_OK) return TQ_OK;
  }
  return result;
}

}  // namespace tq
