// Fake ID_Fpr engine. Scripted through the fake control:
//   "idfpr.begin" result of FP_Begin (default 1)
//   "idfpr.quality" result of FP_GetQualityScore (default 1), "idfpr.score" its score
//   "idfpr.extract" result of FP_FeatureExtract (default 1); the feature is
//     512 bytes of the image's first pixel
//   "idfpr.match" result of FP_FeatureMatch (default 1), "idfpr.similarity"
//     its score in thousandths
// Built with FAKE_EXTRACTOR_BESIDE, FP_FeatureExtract leaves the feature to
// the extractor libID_FprExtract.so, which it finds beside itself through
// dladdr of its own code, as vendor libraries find theirs; without it no
// feature is made (0).
// Logs "begin", "end", "quality <first pixel> <last pixel>", "extract <mode> <quality>",
// "match <first byte 1> <first byte 2>".
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "FakeControl.h"
#include "recognition/fingerprint/FpEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
void Log(const std::string& entry) { FakeLog(entry.c_str()); }

#ifdef FAKE_EXTRACTOR_BESIDE
using ExtractFn = void (*)(const unsigned char* pixels, unsigned char* feature);

void Anchor() {}

// Looked up once while this library is loaded; kept loaded with it.
ExtractFn Extractor() {
  static const ExtractFn found = []() -> ExtractFn {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<const void*>(&Anchor), &self) || !self.dli_fname) return nullptr;
    std::string folder = self.dli_fname;
    folder.erase(folder.rfind('/') + 1);
    void* extractor = dlopen((folder + "libID_FprExtract.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return extractor ? reinterpret_cast<ExtractFn>(dlsym(extractor, "FakeIdFprExtract")) : nullptr;
  }();
  return found;
}
#endif
}  // namespace

FAKE_EXPORT int32_t FP_Begin(void) {
  FakeLog("begin");
  return static_cast<int32_t>(FakeInt("idfpr.begin", 1));
}

FAKE_EXPORT int32_t FP_End(void) {
  FakeLog("end");
  return 1;
}

#ifndef FAKE_WITHOUT_QUALITY
FAKE_EXPORT int32_t FP_GetQualityScore(const unsigned char* pixels, unsigned char* score) {
  Log("quality " + std::to_string(pixels[0]) + " " + std::to_string(pixels[256 * 360 - 1]));
  *score = static_cast<unsigned char>(FakeInt("idfpr.score", 0));
  return static_cast<int32_t>(FakeInt("idfpr.quality", 1));
}
#endif

FAKE_EXPORT int32_t FP_FeatureExtract(int32_t mode, int32_t quality, const unsigned char* pixels,
                                      unsigned char* feature) {
  Log("extract " + std::to_string(mode) + " " + std::to_string(quality));
#ifdef FAKE_EXTRACTOR_BESIDE
  const ExtractFn extract = Extractor();
  if (!extract) return 0;
  extract(pixels, feature);
#else
  std::memset(feature, pixels[0], 512);
#endif
  return static_cast<int32_t>(FakeInt("idfpr.extract", 1));
}

FAKE_EXPORT int32_t FP_FeatureMatch(const unsigned char* feature1, const unsigned char* feature2, float* score) {
  Log("match " + std::to_string(feature1[511]) + " " + std::to_string(feature2[511]));
  *score = static_cast<float>(FakeInt("idfpr.similarity", 0)) / 1000.0f;
  return static_cast<int32_t>(FakeInt("idfpr.match", 1));
}
