// Fingerprint matcher exports: selection, then the matcher's slots.
#include <vector>

#include "core/ExportGate.h"
#include "recognition/common/ManagerHandles.h"
#include "recognition/fingerprint/FpManager.h"

using tq::Gate;

namespace {

// Maps a handle back to a matcher, offering only the three matcher singletons as candidates; every
// slot below treats a null result as TQ_E_BAD_ARGUMENT.
tq::CFpMgrImplBase* Manager(TqFpMgr handle) {
  return tq::ManagerOf<tq::CFpMgrImplBase>(handle,
                                           {&tq::OwnFpManager(), &tq::IdFprFpManager(), &tq::ZkfpFpManager()});
}

}  // namespace

extern "C" {

// Without a class id the matchers are tried in the order ID_Fpr, zkfp, own, and the first whose
// Init succeeds becomes the handle; with a known class id only that matcher is tried, and an
// unknown id is rejected before any library loads.
TQAPI TqResult TqCreateFpMgr(const wchar_t* classId, TqFpMgr* mgr) {
  if (TqResult r = Gate().Out(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    std::vector<tq::CFpMgrImplBase*> candidates;
    if (!classId)
      candidates = {&tq::IdFprFpManager(), &tq::ZkfpFpManager(), &tq::OwnFpManager()};
    else if (tq::SameClassId(classId, TQ_CLSID_FP_MGR_ID_FPR))
      candidates = {&tq::IdFprFpManager()};
    else if (tq::SameClassId(classId, TQ_CLSID_FP_MGR_ZKFP))
      candidates = {&tq::ZkfpFpManager()};
    else if (tq::SameClassId(classId, TQ_CLSID_FP_MGR_OWN))
      candidates = {&tq::OwnFpManager()};
    else
      return TQ_E_BAD_ARGUMENT;
    // Each failed Init overwrites this, so the caller sees the last candidate's failure: with no
    // class id, if ID_Fpr gives TQ_E_NO_LIBRARY and zkfp TQ_E_NOT_INITIALISED but the own matcher
    // loads, the handle is the own matcher; if it fails too, its code is returned.
    TqResult result = TQ_E_NO_LIBRARY;
    for (tq::CFpMgrImplBase* manager : candidates) {
      result = manager->Init();
      if (result == TQ_OK) {
        *mgr = tq::HandleOf<TqFpMgr>(manager);
        break;
      }
    }
    return result;
  });
}

// Gives back one reference through Uninit; every handle to a matcher is the same singleton, so
// other handles to it keep working while their references remain.
TQAPI TqResult TqDestroyFpMgr(TqFpMgr mgr) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFpMgrImplBase* manager = Manager(mgr);
    return manager ? manager->Uninit() : TQ_E_BAD_ARGUMENT;
  });
}

TQAPI TqResult TqDetectFp(TqFpMgr mgr, TqImage image, int32_t* quality, TqBuffer* feature) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFpMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    return manager->DetectFp(image, quality, feature);
  });
}

TQAPI TqResult TqCompareFpFeature(TqFpMgr mgr, TqBuffer feature1, TqBuffer feature2, double threshold,
                                  int32_t* match) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFpMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    return manager->CompareFpFeature(feature1, feature2, threshold, match);
  });
}

TQAPI TqResult TqGetFpFeatureSimilarity(TqFpMgr mgr, TqBuffer feature1, TqBuffer feature2, double* similarity) {
  if (TqResult r = Gate().Handle(mgr)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::CFpMgrImplBase* manager = Manager(mgr);
    if (!manager) return TQ_E_BAD_ARGUMENT;
    return manager->GetFpFeatureSimilarity(feature1, feature2, similarity);
  });
}

}  // extern "C"
