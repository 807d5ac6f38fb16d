// Fake certificate engine with the entry points of all four kinds (each
// container packs it under its own member name). Scripted through the fake
// control:
//   "cert.return" the entry's result (default 1)
//   "cert.result" the text written into the result buffer
//   "cert.fill" 1: fill the whole buffer with 'x' and no terminator
// Logs "<entry> size=<n> image=<0/1 readable> config=<file name>
// config-readable=<0/1> folder-ends-with-slash=<0/1>" and "image <path>".
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FakeControl.h"
#include "recognition/certificate/CertificateEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t Answer(const char* entry, const char* folder, const char* config, const char* image, char* result,
               int32_t size) {
  const std::string configPath = config;
  const std::string folderText = folder;
  FakeLog((std::string(entry) + " size=" + std::to_string(size) + " image=" + std::to_string(access(image, R_OK) == 0) +
           " config=" + configPath.substr(configPath.rfind('/') + 1) +
           " config-readable=" + std::to_string(access(config, R_OK) == 0) +
           " folder-ends-with-slash=" + std::to_string(!folderText.empty() && folderText.back() == '/'))
              .c_str());
  FakeLog((std::string("image ") + image).c_str());
  if (FakeInt("cert.fill", 0)) {
    std::memset(result, 'x', static_cast<size_t>(size));
  } else if (const char* text = FakeText("cert.result")) {
    std::strncpy(result, text, static_cast<size_t>(size) - 1);
  }
  return static_cast<int32_t>(FakeInt("cert.return", 1));
}

}  // namespace

FAKE_EXPORT int32_t IdentityDllMain(const char* folder, const char* config, const char* image, char* result,
                                    const char*, const char*, int32_t size) {
  return Answer("IdentityDllMain", folder, config, image, result, size);
}

FAKE_EXPORT int32_t JZDllMain(const char* image, const char* folder, const char* config, char* result, int32_t size,
                              const char*, const char*, const char*) {
  return Answer("JZDllMain", folder, config, image, result, size);
}

FAKE_EXPORT int32_t XSDllMain(const char* image, const char* folder, const char* config, char* result, int32_t size,
                              const char*, const char*) {
  return Answer("XSDllMain", folder, config, image, result, size);
}

FAKE_EXPORT int32_t BLDllMain_YY(const char* image, const char* folder, const char* config, char* result, int32_t,
                                 int32_t size, int32_t, int32_t) {
  return Answer("BLDllMain_YY", folder, config, image, result, size);
}
