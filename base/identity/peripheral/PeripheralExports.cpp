// Peripheral manager exports: the common checks, then the manager's request.
// A null manager is a bad argument (3) here, not a null handle.
#include <memory>

#include "core/ExportGate.h"
#include "identity/peripheral/PeripheralManager.h"

using tq::Gate;
using tq::Guarded;

extern "C" {

// Open runs before the handle is handed out. When no display answers, the unique_ptr frees the
// manager and *manager is left untouched.
TQAPI TqResult TqCreatePeripheralMgr(TqPeripheralMgr* manager) {
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&] {
    auto created = std::make_unique<TqPeripheralMgrRec>();
    if (!created->Open()) return TQ_E_FAILED;
    *manager = created.release();
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyPeripheralMgr(TqPeripheralMgr manager) {
  if (TqResult r = Gate().Arg(manager != nullptr)) return r;
  return Guarded([&] {
    // The destructor closes the transport, joining its receiver thread, before the memory goes.
    delete manager;
    return TQ_OK;
  });
}

TQAPI TqResult TqPeripheralGetDeviceSN(TqPeripheralMgr manager, wchar_t* buffer, int32_t* length) {
  // `length` may be null; only `buffer` is required.
  if (TqResult r = Gate().Arg(manager != nullptr).Out(buffer)) return r;
  return Guarded([&] { return manager->GetDeviceSN(buffer, length); });
}

TQAPI TqResult TqPeripheralUpdateAdverts(TqPeripheralMgr manager, TqStream* pictures, uint32_t count,
                                         uint32_t interval) {
  // An empty picture list is refused here as a bad argument, before any payload is built.
  if (TqResult r = Gate().Arg(manager != nullptr).In(pictures).Arg(count > 0)) return r;
  return Guarded([&] { return manager->UpdateAdverts(pictures, count, interval); });
}

TQAPI TqResult TqPeripheralCancel(TqPeripheralMgr manager) {
  if (TqResult r = Gate().Arg(manager != nullptr)) return r;
  // This sends the display a "cancel" request; it is not the transport's own Cancel.
  return Guarded([&] { return manager->Cancel(); });
}

}  // extern "C"
