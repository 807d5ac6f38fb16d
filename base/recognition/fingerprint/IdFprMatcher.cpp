// The matcher over the ID_Fpr engine.
#include "core/sdk/SdkState.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"
#include "recognition/fingerprint/FpEngineApi.h"
#include "recognition/fingerprint/FpMatcherSupport.h"
#include "recognition/fingerprint/FpMatchers.h"

namespace tq {
namespace {

// Every image is scaled to 256 x 360 grey pixels, rows top-down, before the engine sees it: 92160
// bytes.
constexpr int32_t kImageWidth = 256, kImageHeight = 360;
// The engine reads features at this fixed length, so FeaturesHold demands at least 512 bytes of
// each before a match.
constexpr uint32_t kFeatureBytes = 512;

}  // namespace

// The step passed to life_.Acquire loads ID_Fpr.dll from the FpMgr2 library folder and starts it
// with FP_Begin; a missing entry point or a result other than 1 unloads the library again and
// reports TQ_E_NOT_INITIALISED.
TqResult CFpMgrImpl2::Init() {
  return life_.Acquire([this] {
    if (!engineLibrary_.Open(EngineLibraryPath(LibraryFolder(L"FpMgr2"), "ID_Fpr.dll"))) return TQ_E_NO_LIBRARY;
    const auto begin = engineLibrary_.Resolve<FP_BeginFn>("FP_Begin");
    if (!begin || begin() != 1) {
      engineLibrary_.Close();
      return TQ_E_NOT_INITIALISED;
    }
    return TQ_OK;
  });
}

TqResult CFpMgrImpl2::Uninit() {
  return life_.Release([this] {
    // FP_End's result is ignored, as it has no success value, and it runs before Close while its
    // code is still mapped.
    if (const auto end = engineLibrary_.Resolve<FP_EndFn>("FP_End")) end();
    engineLibrary_.Close();
  });
}

TqResult CFpMgrImpl2::DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) {
  if (!image) return TQ_E_BAD_ARGUMENT;
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_NOT_FOUND;
  PixelBlock pixels;
  if (TqResult r = ScaledGreyTopDown(*image, kImageWidth, kImageHeight, pixels)) return r;
  // Quality stays 0 when the engine cannot rate the image; the call still succeeds.
  if (quality) {
    *quality = 0;
    unsigned char score = 0;
    const auto rate = engineLibrary_.Resolve<FP_GetQualityScoreFn>("FP_GetQualityScore");
    if (rate && rate(pixels.bytes.data(), &score) == 1) *quality = score;
  }
  if (feature) {
    TqBufferRec* made = NewFeatureBuffer(kFeatureBytes);
    const auto extract = engineLibrary_.Resolve<FP_FeatureExtractFn>("FP_FeatureExtract");
    // A failed extraction, or a missing entry point, frees the buffer, so *feature ends null while
    // the call still returns TQ_OK.
    if (made && !(extract && extract(0, 99, pixels.bytes.data(), made->data) == 1)) {
      DeleteBufferRecord(made);
      made = nullptr;
    }
    *feature = made;
  }
  return TQ_OK;
}

TqResult CFpMgrImpl2::Score(const TqBufferRec* feature1, const TqBufferRec* feature2, double& score) {
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_NOT_FOUND;
  const auto match = engineLibrary_.Resolve<FP_FeatureMatchFn>("FP_FeatureMatch");
  float value = 0;
  if (!match || match(feature1->data, feature2->data, &value) != 1) return TQ_E_NOT_FOUND;
  score = value;
  return TQ_OK;
}

TqResult CFpMgrImpl2::CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                                       int32_t* match) {
  if (!FeaturesHold(feature1, feature2, kFeatureBytes) || !ThresholdValid(threshold) || !match)
    return TQ_E_BAD_ARGUMENT;
  // Scores are in [0, 1] and the match is inclusive: a score of 0.62 against a threshold of 0.6
  // gives 1, and an equal score also matches.
  double score = 0;
  if (TqResult r = Score(feature1, feature2, score)) return r;
  *match = score >= threshold;
  return TQ_OK;
}

TqResult CFpMgrImpl2::GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                             double* similarity) {
  if (!FeaturesHold(feature1, feature2, kFeatureBytes) || !similarity) return TQ_E_BAD_ARGUMENT;
  double score = 0;
  if (TqResult r = Score(feature1, feature2, score)) return r;
  *similarity = score;
  return TQ_OK;
}

CFpMgrImplBase& IdFprFpManager() {
  static CFpMgrImpl2 manager;
  return manager;
}

}  // namespace tq
