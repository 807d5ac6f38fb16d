// Fake THFace engines: every entry point of the five libraries in one
// library (packed or copied under each library's name). Scripted through
// the fake control:
//   "thface.create.<entry>" result of that create call (default 1)
//   "thface.faces.<first byte>" or "thface.faces": one face per line,
//     "left top right bottom" (default one face "10 20 50 80"); values 4..14
//     are 104..114 and value 16 is 116
//   "thface.size" EF_Size (default 16); "thface.compare" EF_Compare in
//     thousandths (default 500); "thface.live" THFL_Detect's score in
//     thousandths (default 900)
//   "thface.mask", "thface.occlusion" THFP_Execute_V3's attributes (default 0);
//   "thface.bright" THFQ_Check_Brightness's result (default 1), "thface.blur"
//     the blur score (default 10)
// Logs each call by entry name (with its arguments where they matter) and
// "tid <thread>" for every call after the engines started.
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "FakeControl.h"
#include "recognition/face/ThFaceEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const std::string& entry) { FakeLog(entry.c_str()); }
void LogThread() { Log("tid " + std::to_string(syscall(SYS_gettid))); }

int32_t Created(const char* entry) {
  Log(entry);
  return static_cast<int32_t>(FakeInt((std::string("thface.create.") + entry).c_str(), 1));
}

}  // namespace

FAKE_EXPORT int32_t THFI_Create(int32_t channels, const int32_t* p) {
  Log("THFI_Create " + std::to_string(channels) + " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
      std::to_string(p[2]) + " " + std::to_string(p[3]));
  return static_cast<int32_t>(FakeInt("thface.create.THFI_Create", 1));
}
FAKE_EXPORT int32_t THFP_Create(int32_t) { return Created("THFP_Create"); }
FAKE_EXPORT int32_t THFQ_Create(int32_t) { return Created("THFQ_Create"); }
FAKE_EXPORT int32_t EF_Init(int32_t) { return Created("EF_Init"); }
FAKE_EXPORT int32_t THFL_Create(int32_t) { return Created("THFL_Create"); }
FAKE_EXPORT int32_t THFQ_SetParam(const int32_t* p) {
  Log("THFQ_SetParam " + std::to_string(p[0]) + " " + std::to_string(p[1]));
  return 1;
}
FAKE_EXPORT int32_t EF_Size(void) { return static_cast<int32_t>(FakeInt("thface.size", 16)); }
FAKE_EXPORT void THFI_Release(void) { Log("THFI_Release"); }
FAKE_EXPORT void THFP_Release(void) { Log("THFP_Release"); }
FAKE_EXPORT void THFQ_Release(void) { Log("THFQ_Release"); }
FAKE_EXPORT void EF_Release(void) { Log("EF_Release"); }
FAKE_EXPORT void THFL_Release(void) { Log("THFL_Release"); }

FAKE_EXPORT int32_t THFI_DetectFace(int32_t, const unsigned char* pixels, int32_t, int32_t, int32_t,
                                    ThFacePosition* positions, int32_t capacity, int32_t) {
  LogThread();
  const char* script = FakeText(("thface.faces." + std::to_string(pixels[0])).c_str());
  if (!script) script = FakeText("thface.faces");
  std::istringstream lines(script ? script : "10 20 50 80");
  int32_t count = 0;
  for (std::string line; std::getline(lines, line) && count < capacity; ++count) {
    std::istringstream box(line);
    ThFacePosition& face = positions[count];
    for (int i = 0; i < 4; ++i) box >> face.values[i];
    for (int i = 4; i < 15; ++i) face.values[i] = 100 + i;
    face.values[16] = 116;
  }
  return count;
}

FAKE_EXPORT int32_t THFP_Execute_V3(int32_t, const unsigned char*, int32_t, int32_t, const ThFacePosition*,
                                    int32_t* mask, int32_t* occlusion) {
  Log("THFP_Execute_V3");
  *mask = static_cast<int32_t>(FakeInt("thface.mask", 0));
  *occlusion = static_cast<int32_t>(FakeInt("thface.occlusion", 0));
  return 1;
}

FAKE_EXPORT int32_t THFQ_Check_Brightness(int32_t, const unsigned char*, int32_t, int32_t, const ThFacePosition*) {
  Log("THFQ_Check_Brightness");
  return static_cast<int32_t>(FakeInt("thface.bright", 1));
}

FAKE_EXPORT int32_t THFQ_Check_BlurGlasses(int32_t, const unsigned char*, int32_t, int32_t, const ThFacePosition*,
                                           int32_t* blur, int32_t* glasses) {
  Log("THFQ_Check_BlurGlasses");
  *blur = static_cast<int32_t>(FakeInt("thface.blur", 10));
  *glasses = 0;
  return 1;
}

FAKE_EXPORT int32_t EF_Extract(int32_t, const unsigned char* pixels, int32_t, int32_t, int32_t,
                               const ThFacePosition* position, unsigned char* feature) {
  LogThread();
  Log("EF_Extract " + std::to_string(position->values[0]));
  for (int64_t i = 0; i < FakeInt("thface.size", 16); ++i) feature[i] = pixels[0];
  return 1;
}

FAKE_EXPORT float EF_Compare(const unsigned char*, const unsigned char*) {
  LogThread();
  return static_cast<float>(FakeInt("thface.compare", 500)) / 1000.0f;
}

FAKE_EXPORT int32_t THFL_Detect(const unsigned char*, int32_t, int32_t, const ThFacePosition*, float* score) {
  LogThread();
  Log("THFL_Detect");
  *score = static_cast<float>(FakeInt("thface.live", 900)) / 1000.0f;
  return 1;
}
