// Barcode exports: the common checks, then the manager and info slots.
#include "core/ExportGate.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/common/ManagerHandles.h"

using tq::Gate;

namespace {

// Every info handed out by TqCreateBarcodeInfo is added here and removed on destroy; the getters
// and TqDestroyBarcodeInfo act only on handles found in it. It is a function-local static, built
// on first use.
tq::HandleRegistry& BarcodeInfos() {
  static tq::HandleRegistry registry;
  return registry;
}

// Resolves a handle against a list holding only the process-wide manager, so any other value gives
// null and the callers answer TQ_E_BAD_ARGUMENT.
tq::CBarcodeMgrImplBase* Manager(TqBarcodeMgr handle) {
  return tq::ManagerOf<tq::CBarcodeMgrImplBase>(handle, {&tq::BarcodeManager()});
}

tq::CBarcodeInfoImplBase* Info(TqBarcodeInfo handle) {
  return tq::InfoOf<tq::CBarcodeInfoImplBase>(BarcodeInfos(), handle);
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateBarcodeMgr(const wchar_t* classId, TqBarcodeMgr* mgr) {
  if (TqResult r = Gate().Out(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    // A null classId is accepted; a given one must name the barcode manager class. Each successful
    // call hands out the same singleton handle and runs Init on it again, matched by Uninit in
    // TqDestroyBarcodeMgr.
    if (classId && !tq::SameClassId(classId, TQ_CLSID_BARCODE_MGR)) return TQ_E_BAD_ARGUMENT;
    tq::CBarcodeMgrImplBase& manager = tq::BarcodeManager();
    const TqResult result = manager.Init();
    if (result == TQ_OK) *mgr = tq::HandleOf<TqBarcodeMgr>(&manager);
    return result;
  });
}

TQAPI TqResult TqDestroyBarcodeMgr(TqBarcodeMgr mgr) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CBarcodeMgrImplBase* manager = Manager(mgr);
    return manager ? manager->Uninit() : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqCreateBarcodeInfo(TqBarcodeMgr mgr, TqImage image, TqBarcodeInfo* info) {
  if (TqResult r = Gate().Handle(mgr).Out(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CBarcodeMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    tq::CBarcodeInfoImplBase* made = nullptr;
    // A failed Decode returns its own code before anything is registered, so no handle exists for
    // an info that was never made.
    if (TqResult r = manager->Decode(image, &made)) return r;
    BarcodeInfos().Add(made);
    *info = tq::HandleOf<TqBarcodeInfo>(made);
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyBarcodeInfo(TqBarcodeInfo info) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    // Removing first makes a second destroy of the same handle fail with TQ_E_BAD_ARGUMENT instead
    // of deleting twice. The handle is then cast straight back to the object pointer.
    if (!BarcodeInfos().Remove(info)) return TQ_E_BAD_ARGUMENT;
    delete reinterpret_cast<tq::CBarcodeInfoImplBase*>(info);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetBarcodeCount(TqBarcodeInfo info, int32_t* count) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CBarcodeInfoImplBase* object = Info(info);
    // Gate checks only the handle; a null count is left to GetCount.
    return object ? object->GetCount(count) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetBarcodeType(TqBarcodeInfo info, uint32_t index, int32_t* type) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CBarcodeInfoImplBase* object = Info(info);
    // The index is passed through unchecked; its range is up to the info.
    return object ? object->GetType(index, type) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetBarcodeText(TqBarcodeInfo info, uint32_t index, const wchar_t** text) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CBarcodeInfoImplBase* object = Info(info);
    return object ? object->GetText(index, text) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetBarcodeRegionPos(TqBarcodeInfo info, uint32_t index, const TqRegionPos** region) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    // The region pointer points into the info's storage and is usable only until
    // TqDestroyBarcodeInfo deletes it.
    const tq::CBarcodeInfoImplBase* object = Info(info);
    return object ? object->GetRegionPos(index, region) : TQ_E_BAD_ARGUMENT;
  });
}

}  // extern "C"
