// The document OCR manager: the engine in the folder "ocr2" writes a
// recognised image straight into a document file.
#include <mutex>

#include "core/ExportGate.h"
#include "core/sdk/SdkState.h"
#include "platform/AtomicFile.h"
#include "platform/Library.h"
#include "platform/Text.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"
#include "recognition/common/EngineLife.h"
#include "recognition/ocr/OcrEngineApi.h"
#include "recognition/ocr/OcrManager.h"

namespace tq {
namespace {

int32_t EngineCode(int32_t format) {
  switch (format) {
    case TQ_OCR_FORMAT_TEXT: return HWOCR_TEXT;
    case TQ_OCR_FORMAT_HOCR: return HWOCR_HOCR;
    case TQ_OCR_FORMAT_PDF: return HWOCR_PDF;
    default: return HWOCR_PDF_TEXT_ONLY;
  }
}

class COcrMgrImpl2 final : public COcrMgrImplBase {
 public:
  TqResult Init() override {
    return life_.Acquire([this] {
      libraryFolder_ = LibraryFolder(L"OcrMgr2") + "ocr2/";
      if (!library_.Open(EngineLibraryPath(libraryFolder_, "hanwangOCRdetect.dll"))) return TQ_E_NO_LIBRARY;
      const auto start = library_.Resolve<HWOCR_SDKInitializeFn>("HWOCR_SDKInitialize");
      handle_ = nullptr;
      if (start) start(&handle_);
      if (!handle_) {
        library_.Close();
        return TQ_E_NOT_INITIALISED;
      }
      return TQ_OK;
    });
  }

  TqResult Uninit() override {
    return life_.Release([this] {
      if (const auto exit = library_.Resolve<HWOCR_SDKExitFn>("HWOCR_SDKExit")) exit(handle_);
      handle_ = nullptr;
      library_.Close();
    });
  }

  TqResult Recognize(const TqImageRec*, COcrInfoImplBase**) override { return TQ_E_NOT_SUPPORTED; }

  // Engine calls are not serialised here (the engine takes care of its own
  // calls), but the engine stays loaded until every running call is done.
  // The engine writes into a file of its own; the document reaches the
  // caller's path under the rules of every file the SDK writes (whole or
  // not at all, the permission bits, no replacing a file the caller may not
  // write), which are settled before the engine runs.
  TqResult OcrToFile(const TqImageRec* image, const wchar_t* path, int32_t format) override {
    EngineUse use(life_);
    if (!use.Loaded()) return TQ_E_FAILED;
    if (!image || !path || !*path || format < TQ_OCR_FORMAT_TEXT || format > TQ_OCR_FORMAT_PDF_TEXT) return TQ_E_BAD_ARGUMENT;
    return Guarded([&]() -> TqResult {
      platform::AtomicFile output(platform::WideToUtf8(path));
      if (!output.Open()) return TQ_E_IO;
      EngineTempFile jpeg, document;
      if (!jpeg.Create(".jpg") || !document.Create("")) return TQ_E_IO;
      if (TqResult r = jpeg.WriteImage(*image, ImageFormat::kJpeg)) return r;
      const auto recognise = library_.Resolve<HWOCR_RecognizeFileFn>("HWOCR_RecognizeFile");
      const std::string folder = EngineTempFolder();
      if (!recognise || recognise(jpeg.Path().c_str(), document.Path().c_str(), EngineCode(format), handle_,
                                  libraryFolder_.c_str(), folder.c_str()) != 0)
        return TQ_E_FAILED;
      std::string bytes;
      if (!document.Read(bytes) || !output.Write(bytes.data(), bytes.size()) || !output.Commit()) return TQ_E_IO;
      return TQ_OK;
    });
  }

 private:
  EngineLife life_;
  platform::SharedLibrary library_;
  std::string libraryFolder_;
  void* handle_ = nullptr;
};

}  // namespace

COcrMgrImplBase& DocumentOcrManager() {
  static COcrMgrImpl2 manager;
  return manager;
}

}  // namespace tq
