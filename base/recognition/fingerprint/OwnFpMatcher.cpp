// The matcher over the system's own fingerprint algorithm library.
#include "core/sdk/SdkState.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"
#include "recognition/fingerprint/FpEngineApi.h"
#include "recognition/fingerprint/FpMatcherSupport.h"
#include "recognition/fingerprint/FpMatchers.h"

namespace tq {
namespace {

// ScaledGreyTopDown fits every image to this size, the one zvGetTzBase64 reads.
constexpr int32_t kImageWidth = 152, kImageHeight = 200;
// The Base64 feature has no terminator, so buffers hold exactly these 344 characters and
// comparisons require at least that many.
constexpr uint32_t kFeatureChars = 344;

}  // namespace

// Integer percent bands: 0-20 give 1, 21-41 give 2, 42-62 give 3, 63-83 give 4 and 84-100 give 5;
// for example 0.5 gives 50 / 21 = 2, so level 3, and 1.0 gives 100 / 21 = 4, so level 5.
int32_t MatchLevel(double threshold) {
  // Clamped, so no threshold can ever ask for a laxer level than 1 or a
  // level beyond 5; NaN counts as the strictest.
  const double t = threshold >= 0.0 ? (threshold <= 1.0 ? threshold : 1.0) : (threshold < 0.0 ? 0.0 : 1.0);
  return static_cast<int32_t>(t * 100.0) / 21 + 1;
}

// Both libraries come from the FpMgr folder; the feature library is tried only after the engine
// opened, and any failure closes the engine library so no half-loaded pair stays.
TqResult CFpMgrImpl::Init() {
  return life_.Acquire([this] {
    const std::string folder = LibraryFolder(L"FpMgr");
    if (!engineLibrary_.Open(EngineLibraryPath(folder, "zvCapacitiveAlg.dll")) ||
        !featureLibrary_.Open(EngineLibraryPath(folder, "zvFpDll.dll"))) {
      engineLibrary_.Close();
      return TQ_E_NO_LIBRARY;
    }
    return TQ_OK;
  });
}

TqResult CFpMgrImpl::Uninit() {
  return life_.Release([this] {
    featureLibrary_.Close();
    engineLibrary_.Close();
  });
}

TqResult CFpMgrImpl::DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) {
  if (!image) return TQ_E_BAD_ARGUMENT;
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_NOT_FOUND;
  PixelBlock pixels;
  if (TqResult r = ScaledGreyTopDown(*image, kImageWidth, kImageHeight, pixels)) return r;
  // zvFpDll gives no quality rating, so every image reports 100.
  if (quality) *quality = 100;
  if (feature) {
    TqBufferRec* made = NewFeatureBuffer(kFeatureChars);
    const auto extract = featureLibrary_.Resolve<zvGetTzBase64Fn>("zvGetTzBase64");
    // zvGetTzBase64 returns 0 on success; anything else, or a missing entry point, leaves *feature
    // null with TQ_OK.
    if (made && !(extract && extract(pixels.bytes.data(), reinterpret_cast<char*>(made->data)) == 0)) {
      DeleteBufferRecord(made);
      made = nullptr;
    }
    *feature = made;
  }
  return TQ_OK;
}

TqResult CFpMgrImpl::CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                                      int32_t* match) {
  if (!FeaturesHold(feature1, feature2, kFeatureChars) || !ThresholdValid(threshold) || !match)
    return TQ_E_BAD_ARGUMENT;
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_NOT_FOUND;
  // A match needs the entry point and a 0 result; without the entry point *match is 0 and the call
  // still succeeds.
  const auto decide = engineLibrary_.Resolve<FingerMatchBase64Fn>("FingerMatchBase64");
  *match = decide && decide(reinterpret_cast<const char*>(feature1->data), reinterpret_cast<const char*>(feature2->data),
                            MatchLevel(threshold)) == 0;
  return TQ_OK;
}

TqResult CFpMgrImpl::GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                            double* similarity) {
  // The algorithm decides without a score.
  if (!feature1 || !feature2 || !similarity) return TQ_E_BAD_ARGUMENT;
  *similarity = 0.0;
  return TQ_OK;
}

CFpMgrImplBase& OwnFpManager() {
  static CFpMgrImpl manager;
  return manager;
}

}  // namespace tq
