// The text OCR manager: a packed engine that reads an image (handed over as
// a BMP file) into a text file.
#include <memory>

#include "core/ExportGate.h"
#include "platform/Text.h"
#include "recognition/common/DocumentEngine.h"
#include "recognition/common/EngineImages.h"
#include "recognition/ocr/OcrEngineApi.h"
#include "recognition/ocr/OcrManager.h"

namespace tq {
namespace {

// Holds the whole recognised text as one entry, so the count is always 1 and index 0 gives the
// same buffer as the plain text.
class COcrInfoImpl final : public COcrInfoImplBase {
 public:
  explicit COcrInfoImpl(std::wstring text) : text_(std::move(text)) {}
  // The returned pointer points into text_, so it stays valid only while this info object lives.
  TqResult GetPlainText(const wchar_t** text) const override {
    if (!text) return TQ_E_BAD_ARGUMENT;
    *text = text_.c_str();
    return TQ_OK;
  }
  TqResult GetCount(int32_t* count) const override {
    if (!count) return TQ_E_BAD_ARGUMENT;
    *count = 1;
    return TQ_OK;
  }
  TqResult GetText(uint32_t index, const wchar_t** text) const override {
    return index == 0 ? GetPlainText(text) : TQ_E_BAD_ARGUMENT;
  }
  // No positions are kept, so region queries always report not supported.
  TqResult GetRegionPos(uint32_t, const TqRegionPos**) const override { return TQ_E_NOT_SUPPORTED; }

 private:
  std::wstring text_;
};

DocumentEngineSpec TextEngineSpec() {
  return {{L"OcrMgr",
           "TextRecognition.tqcdat",
           {"{A1416A68-DD92-45A2-9D99-F53724DD7638}.tmp", "{D697A0E7-202E-4929-B9DC-1CB1F3A87695}.tmp", "0ECC7.tmp",
            "9E50D.tmp", "D48B09BAA9.tmp", "E741647641.tmp"},
           L"{5810608C-FB53-4CA3-8899-712C0ABD97A8}"},
          "9E50D.tmp",
          "{D697A0E7-202E-4929-B9DC-1CB1F3A87695}.tmp",
          "E741647641.tmp",
          "E741647641.tmp",
          L"加载文本识别库失败"};
}

class COcrMgrImpl final : public COcrMgrImplBase {
 public:
  COcrMgrImpl() : engine_(TextEngineSpec()) {}
  TqResult Init() override { return engine_.Init(); }
  TqResult Uninit() override { return engine_.Uninit(); }
  // This manager only returns text and never writes a document file.
  TqResult OcrToFile(const TqImageRec*, const wchar_t*, int32_t) override { return TQ_E_NOT_SUPPORTED; }

  // Arguments and the SDK are checked before anything else. Inside Guarded, the image is written
  // to a temporary BMP, the engine reads that file and writes the output file, and the output is
  // then read back as UTF-8.
  TqResult Recognize(const TqImageRec* image, COcrInfoImplBase** info) override {
    if (!image || !info) return TQ_E_BAD_ARGUMENT;
    if (!SdkInitialised()) return TQ_E_NOT_INITIALISED;
    return Guarded([&]() -> TqResult {
      EngineTempFile bmp, output;
      // The output file needs no extension because only this code reads it back.
      if (!bmp.Create(".bmp") || !output.Create("")) return TQ_E_IO;
      if (TqResult r = bmp.WriteImage(*image, ImageFormat::kBmp)) return r;
      const TqResult called = engine_.Run([&](const platform::SharedLibrary& library, const std::string& folder,
                                              const std::string& config) -> TqResult {
        const auto entry = library.Resolve<DocDllMain_DOCFn>("DocDllMain_DOC");
        // A missing entry point leaves done at 0, which, like any result other than 1 or
        // DOC_ERROR_NO_MEMORY, becomes TQ_E_NOT_FOUND.
        const int32_t done = entry ? entry(folder.c_str(), config.c_str(), 2, 0, bmp.Path().c_str(),
                                           output.Path().c_str(), 0, 0, 0, 0, 0)
                                   : 0;
        if (done == DOC_ERROR_NO_MEMORY) return TQ_E_NO_MEMORY;
        return done == 1 ? TQ_OK : TQ_E_NOT_FOUND;
      });
      if (called != TQ_OK) return called;
      std::string bytes;
      // An empty output file is treated the same as an engine failure.
      if (!output.Read(bytes) || bytes.empty()) return TQ_E_NOT_FOUND;
      std::wstring text = platform::Utf8ToWide(bytes);
      *info = new COcrInfoImpl(std::move(text));
      return TQ_OK;
    });
  }

 private:
  PackedDocumentEngine engine_;
};

}  // namespace

COcrMgrImplBase& TextOcrManager() {
  // Built on the first call, this single instance serves the whole process, so every Init and
  // Uninit reaches the same engine_.
  static COcrMgrImpl manager;
  return manager;
}

}  // namespace tq
