// The document OCR engine shipped with the SDK (ocr2/hanwangOCRdetect):
// documents in text, hOCR and PDF through Tesseract's renderers.
#include <new>

#include "TesseractSession.h"
#include "recognition/ocr/OcrEngineApi.h"

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

// The handle stays null unless the session starts; a session whose languages fail to load is
// deleted here.
ENGINE_EXPORT int32_t HWOCR_SDKInitialize(void** handle) {
  if (!handle) return -1;
  *handle = nullptr;
  try {
    auto* session = new tq::engines::TesseractSession;
    if (!session->Start("eng+chi_sim")) {
      delete session;
      return -1;
    }
    *handle = session;
    return 0;
  } catch (...) {
    return -1;
  }
}

ENGINE_EXPORT int32_t HWOCR_RecognizeFile(const char* imagePath, const char* outputPath, int32_t code, void* handle,
                                          const char*, const char* tempFolder) {
  if (!imagePath || !outputPath || !handle || !tempFolder) return -1;
  try {
    auto* session = static_cast<tq::engines::TesseractSession*>(handle);
    // code picks the output: 0 text, 2 hOCR, 5 PDF with the picture, 100 PDF of text alone; other
    // codes return -1. The fifth argument is ignored.
    return session->WriteDocument(imagePath, outputPath, code, tempFolder) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

// A null handle is accepted, since deleting null does nothing; the result is always 0.
ENGINE_EXPORT int32_t HWOCR_SDKExit(void* handle) {
  delete static_cast<tq::engines::TesseractSession*>(handle);
  return 0;
}
