// OCR exports: selection, then the manager and info slots.
#include "core/ExportGate.h"
#include "recognition/common/ManagerHandles.h"
#include "recognition/ocr/OcrManager.h"

using tq::Gate;

namespace {

// Every info object TqCreateOcrInfo hands out is added here, and TqDestroyOcrInfo deletes an
// object only after removing it from here; otherwise it returns TQ_E_BAD_ARGUMENT.
tq::HandleRegistry& OcrInfos() {
  static tq::HandleRegistry registry;
  return registry;
}

// Only the text and the document managers are offered as candidates for a manager handle.
tq::COcrMgrImplBase* Manager(TqOcrMgr handle) {
  return tq::ManagerOf<tq::COcrMgrImplBase>(handle, {&tq::TextOcrManager(), &tq::DocumentOcrManager()});
}

const tq::COcrInfoImplBase* Info(TqOcrInfo handle) { return tq::InfoOf<tq::COcrInfoImplBase>(OcrInfos(), handle); }

}  // namespace

extern "C" {

// A known class id selects one engine and no class id selects both; any other id is rejected
// before any library loads.
TQAPI TqResult TqCreateOcrMgr(const wchar_t* classId, TqOcrMgr* mgr) {
  if (TqResult r = Gate().Out(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    const bool document = !classId || tq::SameClassId(classId, TQ_CLSID_OCR_MGR_DOCUMENT);
    const bool text = !classId || tq::SameClassId(classId, TQ_CLSID_OCR_MGR_TEXT);
    if (!document && !text) return TQ_E_BAD_ARGUMENT;
    TqResult result = TQ_E_NO_LIBRARY;
    // Without a class id the document engine is preferred; the text
    // engine's result stands when that one does not load.
    for (tq::COcrMgrImplBase* manager : {document ? &tq::DocumentOcrManager() : nullptr,
                                         text ? &tq::TextOcrManager() : nullptr}) {
      // Entries for an engine that was not selected are null and skipped, so with one class id
      // only that manager's Init runs.
      if (!manager) continue;
      result = manager->Init();
      if (result == TQ_OK) {
        *mgr = tq::HandleOf<TqOcrMgr>(manager);
        break;
      }
    }
    return result;
  });
}

TQAPI TqResult TqDestroyOcrMgr(TqOcrMgr mgr) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::COcrMgrImplBase* manager = Manager(mgr);
    return manager ? manager->Uninit() : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqCreateOcrInfo(TqOcrMgr mgr, TqImage image, TqOcrInfo* info) {
  if (TqResult r = Gate().Handle(mgr).Out(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::COcrMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    tq::COcrInfoImplBase* made = nullptr;
    // The document manager has no in-memory recognition and returns TQ_E_NOT_SUPPORTED here, so
    // through a document handle this call always fails.
    if (TqResult r = manager->Recognize(image, &made)) return r;
    // Registered before the handle escapes, so the getters and TqDestroyOcrInfo accept it.
    OcrInfos().Add(made);
    *info = tq::HandleOf<TqOcrInfo>(made);
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyOcrInfo(TqOcrInfo info) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (!OcrInfos().Remove(info)) return TQ_E_BAD_ARGUMENT;
    // The handle is the object's own address, as HandleOf gave it in TqCreateOcrInfo, so the cast
    // recovers the object to delete.
    delete reinterpret_cast<tq::COcrInfoImplBase*>(info);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetOcrPlainText(TqOcrInfo info, const wchar_t** text) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    // A null from Info becomes TQ_E_BAD_ARGUMENT; otherwise the object's own getter supplies the
    // result and its code.
    const tq::COcrInfoImplBase* object = Info(info);
    return object ? object->GetPlainText(text) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetOcrCount(TqOcrInfo info, int32_t* count) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::COcrInfoImplBase* object = Info(info);
    return object ? object->GetCount(count) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetOcrText(TqOcrInfo info, uint32_t index, const wchar_t** text) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::COcrInfoImplBase* object = Info(info);
    return object ? object->GetText(index, text) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetOcrRegionPos(TqOcrInfo info, uint32_t index, const TqRegionPos** region) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&]() -> TqResult {
    const tq::COcrInfoImplBase* object = Info(info);
    return object ? object->GetRegionPos(index, region) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqOcrToFile(TqOcrMgr mgr, TqImage image, const wchar_t* path, int32_t format) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::COcrMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    // With the document manager this checks the image, path and format, then writes the file
    // through a temporary document, whole or not at all.
    return manager->OcrToFile(image, path, format);
  });
}

}  // extern "C"
