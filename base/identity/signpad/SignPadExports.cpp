// Sign pad exports: the common checks, then the manager or pad operation.
#include <memory>

#include "core/ExportGate.h"
#include "identity/signpad/SignPad.h"
#include "identity/signpad/SignPadManager.h"

using tq::Gate;
using tq::Guarded;

namespace {

// The argument is evaluated even when the handle is null, so a null handle gives a null thread
// instead of a dereference.
template <typename Handle>
QThread* Owner(Handle* handle) {
  return handle ? handle->OwnerThread() : nullptr;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateSignPadMgr(DevicePresenceCallback callback, void* user, TqSignPadMgr* manager) {
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&]() -> TqResult {
    auto created = std::make_unique<TqSignPadMgrRec>();
    // Taken before Init, because the presence callback that Init may call can destroy the manager.
    const std::shared_ptr<bool> alive = created->AliveToken();
    const TqResult result = created->Init(callback, user);
    // The manager is already freed, so release() gives up ownership and keeps unique_ptr from
    // deleting it a second time.
    if (!*alive) {
      // The presence callback destroyed the manager it was handed.
      created.release();
      return TQ_E_FAILED;
    }
    // The out handle is written only on success; on any other result, unique_ptr frees the
    // manager.
    if (result == TQ_OK) *manager = created.release();
    return result;
  });
}

TQAPI TqResult TqDestroySignPadMgr(TqSignPadMgr manager) {
  // Only the owner thread may destroy the manager. If Uninit fails, the manager is not deleted.
  if (TqResult r = Gate().Handle(manager).Thread(Owner(manager))) return r;
  return Guarded([&]() -> TqResult {
    if (TqResult r = manager->Uninit()) return r;
    delete manager;
    return TQ_OK;
  });
}

// No thread check: a count can be read from any thread.
TQAPI TqResult TqGetSignPadCount(TqSignPadMgr manager, int32_t* count) {
  if (TqResult r = Gate().Handle(manager).Out(count)) return r;
  return Guarded([&] { return manager->GetCount(count); });
}

TQAPI TqResult TqCreateSignPad(TqSignPadMgr manager, int32_t index, TqSignPad* pad) {
  if (TqResult r = Gate().Handle(manager).Out(pad)) return r;
  return Guarded([&] { return manager->CreateSignPad(index, pad); });
}

TQAPI TqResult TqDestroySignPad(TqSignPad pad) {
  if (TqResult r = Gate().Handle(pad).Thread(Owner(pad))) return r;
  return Guarded([&]() -> TqResult {
    // A failed Close leaves the pad undeleted and its result is returned.
    if (TqResult r = pad->Close()) return r;
    delete pad;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetSignPadIndex(TqSignPad pad, int32_t* index) {
  if (TqResult r = Gate().Handle(pad).Out(index)) return r;
  return Guarded([&]() -> TqResult {
    *index = pad->Index();
    return TQ_OK;
  });
}

// Only the handle is checked; the output arguments are never touched.
TQAPI TqResult TqGetSignPadName(TqSignPad pad, wchar_t*, int32_t*) {
  if (TqResult r = Gate().Handle(pad)) return r;
  return TQ_E_NOT_SUPPORTED;
}

TQAPI TqResult TqGetSignPadSerialNumber(TqSignPad pad, wchar_t*, int32_t*) {
  if (TqResult r = Gate().Handle(pad)) return r;
  return TQ_E_NOT_SUPPORTED;
}

TQAPI TqResult TqStartSignPad(TqSignPad pad, SignPadCallback callback, void* user) {
  // The callback must be non-null, and signing can be started only on the owner thread.
  if (TqResult r = Gate().Handle(pad).In(reinterpret_cast<const void*>(callback)).Thread(Owner(pad))) return r;
  return Guarded([&] { return pad->Start(callback, user); });
}

TQAPI TqResult TqTriggerSignPadEvent(TqSignPad pad, int32_t event) {
  // The event range is checked here before Trigger checks it again.
  if (TqResult r = Gate().Handle(pad).Arg(event >= 1 && event <= 3).Thread(Owner(pad))) return r;
  return Guarded([&] { return pad->Trigger(event); });
}

}  // extern "C"
