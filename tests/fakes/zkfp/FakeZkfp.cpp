// Fake zkfp engine. Scripted through the fake control:
//   "zkfp.db" 0: ZKFPM_DBInit gives null
//   "zkfp.extract" result of ZKFPM_ExtractFromImage (default 80), "zkfp.length"
//     the template length reported (default 100); the template is the
//     BMP file's first bytes
//   "zkfp.match" result of ZKFPM_DBMatch (default 500)
// Logs "init", "free", "extract <dpi> <path exists 0/1>", "path <path>",
// "match <size1> <size2>".
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FakeControl.h"
#include "recognition/fingerprint/FpEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int db;
void Log(const std::string& entry) { FakeLog(entry.c_str()); }
}  // namespace

FAKE_EXPORT void* ZKFPM_DBInit(void) {
  FakeLog("init");
  return FakeInt("zkfp.db", 1) ? &db : nullptr;
}

FAKE_EXPORT int32_t ZKFPM_DBFree(void*) {
  FakeLog("free");
  return 0;
}

FAKE_EXPORT int32_t ZKFPM_ExtractFromImage(void*, const char* path, uint32_t dpi, unsigned char* feature,
                                           uint32_t* length) {
  Log("extract " + std::to_string(dpi) + " " + std::to_string(access(path, R_OK) == 0));
  Log(std::string("path ") + path);
  const uint32_t reported = static_cast<uint32_t>(FakeInt("zkfp.length", 100));
  if (FILE* file = std::fopen(path, "rb")) {
    std::fread(feature, 1, std::min<uint32_t>(*length, 2048), file);
    std::fclose(file);
  }
  *length = reported;
  return static_cast<int32_t>(FakeInt("zkfp.extract", 80));
}

FAKE_EXPORT int32_t ZKFPM_DBMatch(void*, const unsigned char*, uint32_t size1, const unsigned char*, uint32_t size2) {
  Log("match " + std::to_string(size1) + " " + std::to_string(size2));
  return static_cast<int32_t>(FakeInt("zkfp.match", 500));
}
