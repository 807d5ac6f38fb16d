// Fingerprint collector exports: the common checks, then the manager or
// collector operation.
#include <cwchar>

#include "core/ExportGate.h"
#include "identity/collectors/FpCollector.h"
#include "identity/collectors/FpCollectorManager.h"

using tq::Gate;
using tq::Guarded;
using Loop = TqFpCollectorRec::Loop;
using LoopRequest = TqFpCollectorRec::LoopRequest;

namespace {

// The static_assert ties the array's length, terminator included, to TQ_FPCOLLECTOR_NAME_CHARS, so
// the wmemcpy in TqGetFpCollectorName copies exactly the name and its terminator.
constexpr wchar_t kCollectorName[] = L"TqFpDevice";
static_assert(sizeof kCollectorName / sizeof(wchar_t) == TQ_FPCOLLECTOR_NAME_CHARS);

// Shared by the four enable exports. The gate checks only the handle, and Enable performs every
// check on the request.
TqResult Start(TqFpCollector collector, const LoopRequest& request) {
  if (TqResult r = Gate().Handle(collector)) return r;
  return Guarded([&] { return collector->Enable(request); });
}

}  // namespace

extern "C" {

// A null classId makes the manager try each family in turn, requiring a device; a named one opens
// that family even with no sensor.
TQAPI TqResult TqCreateFpCollectorMgr(const wchar_t* classId, DevicePresenceCallback callback, void* user,
                                      TqFpCollectorMgr* manager) {
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&] { return tq::CreateFpCollectorManager(classId, callback, user, manager); });
}

// The manager is deleted only when Close succeeds. On the wrong thread, or while collectors remain
// open, the handle stays valid.
TQAPI TqResult TqDestroyFpCollectorMgr(TqFpCollectorMgr manager) {
  if (TqResult r = Gate().Handle(manager)) return r;
  return Guarded([&]() -> TqResult {
    if (TqResult r = manager->Close()) return r;
    delete manager;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetFpCollectorCount(TqFpCollectorMgr manager, int32_t* count) {
  if (TqResult r = Gate().Handle(manager).Out(count)) return r;
  return Guarded([&] { return manager->GetCount(count); });
}

TQAPI TqResult TqCreateFpCollector(TqFpCollectorMgr manager, int32_t index, TqFpCollector* collector) {
  if (TqResult r = Gate().Handle(manager).Out(collector)) return r;
  return Guarded([&] { return manager->CreateFpCollector(index, collector); });
}

// As with the manager, the collector is deleted only after Close has stopped its loop and detached
// it from the manager.
TQAPI TqResult TqDestroyFpCollector(TqFpCollector collector) {
  if (TqResult r = Gate().Handle(collector)) return r;
  return Guarded([&]() -> TqResult {
    if (TqResult r = collector->Close()) return r;
    delete collector;
    return TQ_OK;
  });
}

// 0 while the sensor is present; -1 once a removal has unbound the collector.
TQAPI TqResult TqGetFpCollectorIndex(TqFpCollector collector, int32_t* index) {
  if (TqResult r = Gate().Handle(collector).Out(index)) return r;
  return Guarded([&]() -> TqResult {
    *index = collector->Index();
    return TQ_OK;
  });
}

// The name is fixed, so the buffer must hold TQ_FPCOLLECTOR_NAME_CHARS wide characters; length
// includes the terminator.
TQAPI TqResult TqGetFpCollectorName(TqFpCollector collector, wchar_t* buffer, int32_t* length) {
  if (TqResult r = Gate().Handle(collector).Out(buffer)) return r;
  return Guarded([&]() -> TqResult {
    std::wmemcpy(buffer, kCollectorName, TQ_FPCOLLECTOR_NAME_CHARS);
    if (length) *length = TQ_FPCOLLECTOR_NAME_CHARS;
    return TQ_OK;
  });
}

// No Out check is made here, because GetSerialNumber itself rejects a null buffer.
TQAPI TqResult TqGetFpCollectorSerialNumber(TqFpCollector collector, wchar_t* buffer, int32_t* length) {
  if (TqResult r = Gate().Handle(collector)) return r;
  return Guarded([&] { return collector->GetSerialNumber(buffer, length); });
}

TQAPI TqResult TqCreateImageFromFpCollector(TqFpCollector collector, TqImage* image) {
  if (TqResult r = Gate().Handle(collector)) return r;
  return Guarded([&] { return collector->CreateImage(image); });
}

// Template and feature loops take no features or threshold, and report through the buffer
// callback.
TQAPI TqResult TqEnableFpCollectorGetFpTemplateDetect(TqFpCollector collector, TqFpMgr matcher,
                                                      FpCollectorBufferCallback callback, void* user) {
  return Start(collector,
               LoopRequest{.loop = Loop::kTemplate, .matcher = matcher, .bufferCallback = callback, .user = user});
}

TQAPI TqResult TqEnableFpCollectorGetFpFeatureDetect(TqFpCollector collector, TqFpMgr matcher,
                                                     FpCollectorBufferCallback callback, void* user) {
  return Start(collector,
               LoopRequest{.loop = Loop::kFeature, .matcher = matcher, .bufferCallback = callback, .user = user});
}

// The threshold must lie between 0 and 1; featureA and featureB may each be null, but not both.
TQAPI TqResult TqEnableFpCollectorCompareFpDetect(TqFpCollector collector, TqFpMgr matcher, TqBuffer featureA,
                                                  TqBuffer featureB, double threshold,
                                                  FpCollectorCompareCallback callback, void* user) {
  return Start(collector, LoopRequest{.loop = Loop::kCompare,
                                      .matcher = matcher,
                                      .featureA = featureA,
                                      .featureB = featureB,
                                      .threshold = threshold,
                                      .compareCallback = callback,
                                      .user = user});
}

// Similarity takes no threshold and reports the raw similarities.
TQAPI TqResult TqEnableFpCollectorGetFpSimilarityDetect(TqFpCollector collector, TqFpMgr matcher,
                                                        TqBuffer featureA, TqBuffer featureB,
                                                        FpCollectorSimilarityCallback callback, void* user) {
  return Start(collector, LoopRequest{.loop = Loop::kSimilarity,
                                      .matcher = matcher,
                                      .featureA = featureA,
                                      .featureB = featureB,
                                      .similarityCallback = callback,
                                      .user = user});
}

// Returns 0 also when no loop is running.
TQAPI TqResult TqDisableFpCollectorDetect(TqFpCollector collector) {
  if (TqResult r = Gate().Handle(collector)) return r;
  return Guarded([&] { return collector->DisableDetect(); });
}

}  // extern "C"
