// Certificate recognition exports: the common checks, then the manager and
// info slots.
#include "core/ExportGate.h"
#include "recognition/certificate/RecognitionManager.h"
#include "recognition/common/ManagerHandles.h"

using tq::Gate;

namespace {

// Each info made by TqCreateRecognitionInfo is registered here until destroyed; the getters and
// the destroy call accept only handles found in it.
tq::HandleRegistry& RecognitionInfos() {
  static tq::HandleRegistry registry;
  return registry;
}

tq::CRecognitionMgrImplBase* Manager(TqRecognitionMgr handle) {
  // A handle counts only if it equals one of the four kind managers. Calling RecognitionManager
  // here also constructs all four if none was built yet.
  return tq::ManagerOf<tq::CRecognitionMgrImplBase>(
      handle, {tq::RecognitionManager(TQ_RECOGNITION_IDCARD), tq::RecognitionManager(TQ_RECOGNITION_DRIVER_LICENSE),
               tq::RecognitionManager(TQ_RECOGNITION_VEHICLE_LICENSE),
               tq::RecognitionManager(TQ_RECOGNITION_BUSINESS_LICENSE)});
}

const tq::CRecognitionInfoImplBase* Info(TqRecognitionInfo handle) {
  return tq::InfoOf<tq::CRecognitionInfoImplBase>(RecognitionInfos(), handle);
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateRecognitionMgr(int32_t type, int32_t flags, TqRecognitionMgr* mgr) {
  // flags must be 0. An unknown type gives TQ_E_BAD_ARGUMENT; a known one hands out that kind's
  // shared manager and runs its Init on every call, passing the result through.
  if (TqResult r = Gate().Out(mgr).Arg(flags == 0)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CRecognitionMgrImplBase* manager = tq::RecognitionManager(type);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    const TqResult result = manager->Init();
    if (result == TQ_OK) *mgr = tq::HandleOf<TqRecognitionMgr>(manager);
    return result;
  });
}

TQAPI TqResult TqDestroyRecognitionMgr(TqRecognitionMgr mgr) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CRecognitionMgrImplBase* manager = Manager(mgr);
    return manager ? manager->Uninit() : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqCreateRecognitionInfo(TqRecognitionMgr mgr, TqImage image, TqRecognitionInfo* info) {
  if (TqResult r = Gate().Handle(mgr).Out(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CRecognitionMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    tq::CRecognitionInfoImplBase* made = nullptr;
    // A failed Recognize returns its own code and registers nothing.
    if (TqResult r = manager->Recognize(image, &made)) return r;
    RecognitionInfos().Add(made);
    *info = tq::HandleOf<TqRecognitionInfo>(made);
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyRecognitionInfo(TqRecognitionInfo info) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    // Removing first turns a repeated destroy into TQ_E_BAD_ARGUMENT rather than a second delete.
    if (!RecognitionInfos().Remove(info)) return TQ_E_BAD_ARGUMENT;
    delete reinterpret_cast<tq::CRecognitionInfoImplBase*>(info);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetRecognitionCount(TqRecognitionInfo info, int32_t* count) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CRecognitionInfoImplBase* object = Info(info);
    // Only the handle is checked here; a null count is left to GetCount.
    return object ? object->GetCount(count) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetRecognitionTag(TqRecognitionInfo info, uint32_t index, const wchar_t** tag) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CRecognitionInfoImplBase* object = Info(info);
    // The index and out pointer are checked by the info. The tag is the label from the kind's
    // table, not the engine key.
    return object ? object->GetTag(index, tag) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetRecognitionText(TqRecognitionInfo info, uint32_t index, const wchar_t** text) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::CRecognitionInfoImplBase* object = Info(info);
    // The text is the value paired with the tag at the same index.
    return object ? object->GetText(index, text) : TQ_E_BAD_ARGUMENT;
  });
}

}  // extern "C"
