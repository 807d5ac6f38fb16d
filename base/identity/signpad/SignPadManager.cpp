/*
 * Tracks whether the single sign pad is connected and hands out pad handles for it. Init loads the
 * shared vendor library, then builds an event target and a HID monitor. A HID arrival arms a
 * one-second timer and a removal posts a message; both reach OnMessage on the target's thread,
 * which runs CheckArrival or CheckRemoval. Those ask the vendor for the device status and report
 * any change to the presence callback. status_ and pads_ are guarded by lock_, and the shared
 * alive_ token tells a running Report whether its callback closed the manager.
 */
#include "identity/signpad/SignPadManager.h"

#include <algorithm>

#include "identity/signpad/SignPad.h"
#include "identity/signpad/SignPadLibrary.h"
#include "platform/DeviceMonitor.h"

using namespace tq;

namespace {

constexpr uint32_t kArrivalTimer = 1;
constexpr int kArrivalDelayMs = 1000;
constexpr uint32_t kCheckRemovalMessage = platform::kUserMessage + 100;

}  // namespace

TqSignPadMgrRec::TqSignPadMgrRec() = default;

TqSignPadMgrRec::~TqSignPadMgrRec() {
  // Shutdown runs only after a successful Init that was not yet undone, so each
  // AcquireSignPadLibrary is paired with exactly one release.
  if (open_) Shutdown();
}

TqResult TqSignPadMgrRec::Init(DevicePresenceCallback callback, void* user) {
  // On failure nothing is built and open_ stays false, so the destructor releases no library
  // count.
  if (!AcquireSignPadLibrary()) return TQ_E_NO_LIBRARY;
  open_ = true;
  // The target comes before the monitor because the monitor's handler uses target_.
  target_ = std::make_unique<platform::EventTarget>(
      [this](uint32_t message, uintptr_t wParam, intptr_t) { return OnMessage(message, wParam); });
  // The pad is a HID device: any HID arrival or removal may be it.
  monitor_ = std::make_unique<platform::DeviceMonitor>(
      std::vector<std::string>{"hidraw"}, [this](platform::DeviceChange change, const platform::DeviceInfo&) {
        if (change == platform::DeviceChange::Arrived) target_->SetTimer(kArrivalTimer, kArrivalDelayMs);
        else target_->Post(kCheckRemovalMessage);
      });
  callback_ = callback;
  user_ = user;
  // The callback is stored first because a pad already present is reported here, before Init
  // returns.
  CheckArrival();
  return TQ_OK;
}

TqResult TqSignPadMgrRec::Uninit() {
  if (!open_) return TQ_OK;
  {
    std::lock_guard manager(lock_);
    if (!pads_.empty()) return TQ_E_CHILDREN_OPEN;
  }
  Shutdown();
  return TQ_OK;
}

void TqSignPadMgrRec::Shutdown() {
  *alive_ = false;
  {
    std::lock_guard manager(lock_);
    status_ = -1;
  }
  // The monitor goes before the target so no HID notice can reach a target that is already freed.
  monitor_.reset();
  target_.reset();
  open_ = false;
  ReleaseSignPadLibrary();
}

TqResult TqSignPadMgrRec::GetCount(int32_t* count) {
  std::lock_guard manager(lock_);
  *count = status_ == 0 ? 1 : 0;
  return TQ_OK;
}

TqResult TqSignPadMgrRec::CreateSignPad(int32_t index, TqSignPadRec** out) {
  std::lock_guard manager(lock_);
  if (status_ != 0 || index != 0) return TQ_E_BAD_ARGUMENT;
  auto pad = std::make_unique<TqSignPadRec>(this);
  pad->Bind();
  // The caller owns the pad; the manager keeps only this raw pointer until DetachPad removes it.
  pads_.push_back(pad.get());
  *out = pad.release();
  return TQ_OK;
}

void TqSignPadMgrRec::DetachPad(TqSignPadRec* pad) {
  std::lock_guard manager(lock_);
  std::erase(pads_, pad);
}

intptr_t TqSignPadMgrRec::OnMessage(uint32_t message, uintptr_t wParam) {
  if (message == platform::kTimerMessage && wParam == kArrivalTimer) {
    // Killing the timer on its first tick makes the delayed arrival check run once per arming.
    target_->KillTimer(kArrivalTimer);
    CheckArrival();
  } else if (message == kCheckRemovalMessage) {
    CheckRemoval();
  }
  return 0;
}

bool TqSignPadMgrRec::Report(int32_t event) {
  if (!callback_) return true;
  // The token is copied before the call, so the bool outlives a callback that closes or frees the
  // manager.
  const std::shared_ptr<bool> alive = alive_;
  callback_(this, 0, event, user_);
  return *alive;
}

void TqSignPadMgrRec::CheckArrival() {
  {
    std::lock_guard manager(lock_);
    if (status_ == 0) return;
  }
  // The vendor status is asked outside the manager lock, and the vendor call takes the library
  // lock.
  if (SignPadDeviceStatus() != 0) return;
  {
    std::lock_guard manager(lock_);
    status_ = 0;
  }
  Report(TQ_DEVICE_ARRIVED);
}

void TqSignPadMgrRec::CheckRemoval() {
  {
    std::lock_guard manager(lock_);
    if (status_ != 0) return;
  }
  if (SignPadDeviceStatus() == 0) return;
  // Reported while the pads still hold their old index.
  if (!Report(TQ_DEVICE_REMOVED)) return;
  std::lock_guard manager(lock_);
  // Each pad is adjusted under the manager lock, keeping the order of the manager lock before a
  // pad's index lock.
  for (TqSignPadRec* pad : pads_) pad->AdjustForRemoval();
  status_ = -1;
}
