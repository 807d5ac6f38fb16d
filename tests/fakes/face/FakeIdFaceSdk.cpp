// Fake IdFaceSdk engine. Scripted through the fake control:
//   "face.init" IdFaceSdkInit's result (default 0)
//   "face.size" the feature size (default 8)
//   "face.count" faces found in the first picture, "face.count2" in a
//     second one (default: face.count)
//   "face.box" "left top right bottom" (default "10 20 50 80"); values 4..15
//     of the record are 104..115
//   "face.feature" IdFaceSdkFeatureGet's result (default 0); the feature is
//     the picture's first byte repeated
//   "face.live" IdFaceSdkLiveFaceDetect's result (default 1)
//   "face.compare" IdFaceSdkFeatureCompare's result (default 50)
// Logs "init", "uninit", "detect <w> <h> <first byte>", "feature",
// "live <w> <h> second=<0/1>", "compare".
#include <sstream>
#include <string>

#include "FakeControl.h"
#include "recognition/face/FaceEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const std::string& entry) { FakeLog(entry.c_str()); }

int detections = 0;

}  // namespace

FAKE_EXPORT int32_t IdFaceSdkInit(void) {
  FakeLog("init");
  detections = 0;
  return static_cast<int32_t>(FakeInt("face.init", 0));
}

FAKE_EXPORT int32_t IdFaceSdkFeatureSize(void) { return static_cast<int32_t>(FakeInt("face.size", 8)); }

FAKE_EXPORT int32_t IdFaceSdkDetectFace(const unsigned char* pixels, int32_t width, int32_t height,
                                        FaceEngineRecord* record) {
  FakeEnter();
  Log("detect " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(pixels[0]));
  const char* box = FakeText("face.box");
  std::istringstream values(box ? box : "10 20 50 80");
  for (int i = 0; i < 4; ++i) values >> record->values[i];
  for (int i = 4; i < 16; ++i) record->values[i] = 100 + i;
  const int64_t first = FakeInt("face.count", 1);
  const int32_t count = static_cast<int32_t>(detections++ == 0 ? first : FakeInt("face.count2", first));
  FakeLeave();
  return count;
}

FAKE_EXPORT int32_t IdFaceSdkFeatureGet(const unsigned char* pixels, int32_t, int32_t, const FaceEngineRecord*,
                                        unsigned char* feature) {
  FakeLog("feature");
  for (int64_t i = 0; i < FakeInt("face.size", 8); ++i) feature[i] = pixels[0];
  return static_cast<int32_t>(FakeInt("face.feature", 0));
}

FAKE_EXPORT int32_t IdFaceSdkLiveFaceDetect(int32_t width, int32_t height, const unsigned char*,
                                            const FaceEngineRecord*, const unsigned char* pixels2,
                                            const FaceEngineRecord*) {
  Log("live " + std::to_string(width) + " " + std::to_string(height) + " second=" + std::to_string(pixels2 != nullptr));
  return static_cast<int32_t>(FakeInt("face.live", 1));
}

#ifndef FAKE_WITHOUT_COMPARE
FAKE_EXPORT int32_t IdFaceSdkFeatureCompare(const unsigned char*, const unsigned char*) {
  FakeLog("compare");
  return static_cast<int32_t>(FakeInt("face.compare", 50));
}
#endif

FAKE_EXPORT int32_t IdFaceSdkUninit(void) {
  FakeLog("uninit");
  return 0;
}
