// The text OCR engine shipped with the SDK (packed in TextRecognition.tqcdat):
// the packed engine's entry point over Tesseract. Its configuration file
// names the languages, one line "languages=<list>".
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "TesseractSession.h"
#include "recognition/ocr/OcrEngineApi.h"

namespace {

std::string ConfiguredLanguages(const char* configPath) {
  std::ifstream config(configPath);
  for (std::string line; std::getline(config, line);)
    if (line.rfind("languages=", 0) == 0) return line.substr(10);
  return "eng";
}

// The session lives while the library is loaded; started on first use.
std::mutex sessionMutex;
std::unique_ptr<tq::engines::TesseractSession> session;

tq::engines::TesseractSession* Session(const char* configPath) {
  std::lock_guard lock(sessionMutex);
  if (!session) {
    auto started = std::make_unique<tq::engines::TesseractSession>();
    if (!started->Start(ConfiguredLanguages(configPath))) return nullptr;
    session = std::move(started);
  }
  return session.get();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DocDllMain_DOC(const char*, const char* configPath,
                                                                         int32_t, int32_t, const char* imagePath,
                                                                         const char* outputPath, int32_t, int32_t,
                                                                         int32_t, int32_t, int32_t) {
  if (!configPath || !imagePath || !outputPath) return 0;
  try {
    tq::engines::TesseractSession* engine = Session(configPath);
    std::string text;
    if (!engine || !engine->ReadText(imagePath, text)) return 0;
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output << text;
    output.close();
    return output ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return DOC_ERROR_NO_MEMORY;
  } catch (...) {
    return 0;
  }
}
