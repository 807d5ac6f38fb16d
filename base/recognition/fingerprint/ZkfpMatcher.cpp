// The matcher over the zkfp engine.
#include <cstring>

#include "recognition/common/EngineImages.h"
#include "recognition/fingerprint/FpEngineApi.h"
#include "recognition/fingerprint/FpMatcherSupport.h"
#include "recognition/fingerprint/FpMatchers.h"

namespace tq {
namespace {

// Upper bound of a template; DetectFp extracts into a stack buffer of this size and rejects any
// longer reported length.
constexpr uint32_t kMaxTemplateBytes = 2048;

}  // namespace

TqResult CFpMgrImpl3::Init() {
  return life_.Acquire([this] {
    // A bare name: the system's library search, which never includes the
    // current directory.
    if (!engineLibrary_.Open(platform::LibraryFileName("libzkfp.dll"))) return TQ_E_NO_LIBRARY;
    // The database handle from ZKFPM_DBInit is passed to every later extraction and match; a null
    // handle unloads the library.
    const auto init = engineLibrary_.Resolve<ZKFPM_DBInitFn>("ZKFPM_DBInit");
    dbHandle_ = init ? init() : nullptr;
    if (!dbHandle_) {
      engineLibrary_.Close();
      return TQ_E_NOT_INITIALISED;
    }
    return TQ_OK;
  });
}

TqResult CFpMgrImpl3::Uninit() {
  return life_.Release([this] {
    // The handle is freed while the library is still mapped, then cleared so no later call reuses
    // it.
    if (const auto release = engineLibrary_.Resolve<ZKFPM_DBFreeFn>("ZKFPM_DBFree")) release(dbHandle_);
    dbHandle_ = nullptr;
    engineLibrary_.Close();
  });
}

TqResult CFpMgrImpl3::DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) {
  if (!image) return TQ_E_BAD_ARGUMENT;
  EngineUse use(life_);
  // Unlike the other two matchers, an unloaded engine yields TQ_E_FAILED here and in Score.
  if (!use.Loaded()) return TQ_E_FAILED;
  EngineTempFile bmp;
  if (!bmp.Create(".bmp")) return TQ_E_IO;
  // The engine reads only from a file path, so the image goes to a temporary BMP first.
  if (TqResult r = bmp.WriteImage(*image, ImageFormat::kBmp)) return r;
  // The mean of the two resolutions, truncated: 500 and 301 dpi give 801 >> 1 = 400.
  const uint32_t dpi = (static_cast<uint32_t>(image->xDpi) + static_cast<uint32_t>(image->yDpi)) >> 1;
  unsigned char buffer[kMaxTemplateBytes] = {};
  // In: the buffer's capacity; out: the template's length.
  uint32_t length = kMaxTemplateBytes;
  const auto extract = engineLibrary_.Resolve<ZKFPM_ExtractFromImageFn>("ZKFPM_ExtractFromImage");
  const int32_t result = extract ? extract(dbHandle_, bmp.Path().c_str(), dpi, buffer, &length) : -1;
  // A template length beyond the buffer, or none, is an engine fault.
  if (result <= 0 || length == 0 || length > kMaxTemplateBytes) return TQ_E_FAILED;
  TqBufferRec* made = nullptr;
  if (feature) {
    made = NewFeatureBuffer(length);
    if (!made) return TQ_E_NO_MEMORY;
    std::memcpy(made->data, buffer, length);
    *feature = made;
  }
  // The extraction result is the quality; it is set only after the feature, so a TQ_E_NO_MEMORY
  // return leaves *quality untouched.
  if (quality) *quality = result;
  return TQ_OK;
}

TqResult CFpMgrImpl3::Score(const TqBufferRec* feature1, const TqBufferRec* feature2, double& score) {
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_FAILED;
  const auto match = engineLibrary_.Resolve<ZKFPM_DBMatchFn>("ZKFPM_DBMatch");
  const int32_t value =
      match ? match(dbHandle_, feature1->data, feature1->size, feature2->data, feature2->size) : -1;
  if (value < 0) return TQ_E_FAILED;
  // Thousandths to a fraction: 734 becomes 0.734.
  score = value / 1000.0;
  return TQ_OK;
}

TqResult CFpMgrImpl3::CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                                       int32_t* match) {
  // Templates vary in length and Score passes each size to the engine, so only non-empty features
  // are required.
  if (!FeaturesHold(feature1, feature2, 1) || !ThresholdValid(threshold) || !match) return TQ_E_BAD_ARGUMENT;
  double score = 0;
  if (TqResult r = Score(feature1, feature2, score)) return r;
  *match = score >= threshold;
  return TQ_OK;
}

TqResult CFpMgrImpl3::GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                             double* similarity) {
  if (!FeaturesHold(feature1, feature2, 1) || !similarity) return TQ_E_BAD_ARGUMENT;
  double score = 0;
  if (TqResult r = Score(feature1, feature2, score)) return r;
  *similarity = score;
  return TQ_OK;
}

CFpMgrImplBase& ZkfpFpManager() {
  static CFpMgrImpl3 manager;
  return manager;
}

}  // namespace tq
