// Fake OCR engines: the packed text engine (FAKE_TEXT_ENGINE) or the
// document engine. Scripted through the fake control:
//   "ocr.text" the text written to the output file (default none: empty file)
//   "ocr.return" DocDllMain_DOC's result (default 1)
//   "ocr.start" 0: HWOCR_SDKInitialize writes no handle
//   "ocr.recognise" HWOCR_RecognizeFile's result (default 0)
// Logs "doc image=<0/1> config=<file name>", "init", "exit",
// "recognise code=<n> image=<0/1> libdir=<folder's last part>",
// "image <path>".
#include <fstream>
#include <string>
#include <unistd.h>

#include "FakeControl.h"
#include "recognition/ocr/OcrEngineApi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string Tail(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed.substr(trimmed.rfind('/') + 1);
}
}  // namespace

#ifdef FAKE_TEXT_ENGINE
FAKE_EXPORT int32_t DocDllMain_DOC(const char*, const char* config, int32_t, int32_t, const char* image,
                                   const char* output, int32_t, int32_t, int32_t, int32_t, int32_t) {
  FakeLog(("doc image=" + std::to_string(access(image, R_OK) == 0) + " config=" + Tail(config)).c_str());
  FakeLog((std::string("image ") + image).c_str());
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  if (const char* text = FakeText("ocr.text")) file << text;
  return static_cast<int32_t>(FakeInt("ocr.return", 1));
}
#else
static int handle;

FAKE_EXPORT int32_t HWOCR_SDKInitialize(void** out) {
  FakeLog("init");
  if (FakeInt("ocr.start", 1)) *out = &handle;
  return 0;
}

FAKE_EXPORT int32_t HWOCR_RecognizeFile(const char* image, const char* output, int32_t code, void*,
                                        const char* libraryFolder, const char*) {
  FakeLog(("recognise code=" + std::to_string(code) + " image=" + std::to_string(access(image, R_OK) == 0) +
           " libdir=" + Tail(libraryFolder))
              .c_str());
  FakeLog((std::string("image ") + image).c_str());
  std::ofstream(output, std::ios::binary | std::ios::trunc) << "document " << code;
  return static_cast<int32_t>(FakeInt("ocr.recognise", 0));
}

FAKE_EXPORT int32_t HWOCR_SDKExit(void*) {
  FakeLog("exit");
  return 0;
}
#endif
