// Face exports: the common checks, then the face manager's slots.
#include "core/ExportGate.h"
#include "recognition/common/ManagerHandles.h"
#include "recognition/face/FaceManager.h"

using tq::Gate;

namespace {

// Resolves a handle against a list holding only the process-wide face manager; each caller turns a
// null result into TQ_E_BAD_ARGUMENT.
tq::CFaceMgrImplBase* Manager(TqFaceMgr handle) {
  return tq::ManagerOf<tq::CFaceMgrImplBase>(handle, {&tq::FaceManager()});
}

}  // namespace

extern "C" {

// Every successful create hands out the same manager and calls its reference-counting Init, so
// each create needs its own destroy.
TQAPI TqResult TqCreateFaceMgr(const wchar_t* classId, TqFaceMgr* mgr) {
  if (TqResult r = Gate().Out(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    // A null classId is accepted; any other must name the face manager's class.
    if (classId && !tq::SameClassId(classId, TQ_CLSID_FACE_MGR)) return TQ_E_BAD_ARGUMENT;
    tq::CFaceMgrImplBase& manager = tq::FaceManager();
    const TqResult result = manager.Init();
    // *mgr is written only when Init succeeds.
    if (result == TQ_OK) *mgr = tq::HandleOf<TqFaceMgr>(&manager);
    return result;
  });
}

TQAPI TqResult TqDestroyFaceMgr(TqFaceMgr mgr) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    // Drops one of the references taken by TqCreateFaceMgr.
    return manager ? manager->Uninit() : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqDetectFace(TqFaceMgr mgr, TqImage image, TqImage image2, FaceBox* box, TqBuffer* feature,
                            int32_t* live) {
  // The handle is checked by the gate before the manager is resolved; the outputs are passed on
  // unchecked, as the slots treat every one as optional.
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    return manager ? manager->DetectFace(image, image2, box, feature, live) : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqDetectFaceEx(TqFaceMgr mgr, TqImage image, TqImage image2, FaceRecord* record1, int32_t* found1,
                              FaceRecord* record2, int32_t* found2, TqBuffer* feature1, TqBuffer* feature2,
                              int32_t* live) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    return manager ? manager->DetectFaceEx(image, image2, record1, found1, record2, found2, feature1, feature2, live)
                   : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqDetectMultiFace(TqFaceMgr mgr, TqImage image, TqImage image2, FaceBox* boxes, TqBuffer* features,
                                 int32_t* live, int32_t* count) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    return manager ? manager->DetectMultiFace(image, image2, boxes, features, live, count) : TQ_E_BAD_ARGUMENT;
  });
}

// count comes before live here, the same order as the slot.
TQAPI TqResult TqDetectMultiFaceEx(TqFaceMgr mgr, TqImage image, TqImage image2, FaceRecord* records1,
                                   FaceRecord* records2, TqBuffer* features1, TqBuffer* features2, int32_t* count,
                                   int32_t* live) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    return manager ? manager->DetectMultiFaceEx(image, image2, records1, records2, features1, features2, count, live)
                   : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqGetFaceFeatureSimilarity(TqFaceMgr mgr, TqBuffer feature1, TqBuffer feature2, double* similarity) {
  // The output pointer is checked along with the handle, so the mapping below can write it.
  if (TqResult r = Gate().Handle(mgr).Out(similarity)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFaceMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    double score = 0;
    // A failing result is passed back as it is, and *similarity is left untouched.
    if (TqResult r = manager->GetFaceFeatureSimilarity(feature1, feature2, &score)) return r;
    *similarity = tq::MapFaceSimilarity(score);
    return TQ_OK;
  });
}

}  // extern "C"
