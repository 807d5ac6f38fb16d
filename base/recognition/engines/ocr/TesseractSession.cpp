#include "TesseractSession.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tq::engines {
namespace {

// Moves the rendered file to where the caller wants it; a rename first, a
// copy when the two lie on different file systems.
bool MoveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  std::remove(from.c_str());
  return in && out;
}

// For the length of one call, Tesseract's parallel sections run on the
// calling thread alone: worker threads wait for work by spinning, which on a
// machine whose cores are all busy takes the cores from the threads doing the
// work, and several sessions would multiply threads. The sections name their
// own team sizes (num_threads clauses), which override the thread count, but
// no parallel section is active beyond the maximum of active levels: with
// that maximum at 0 each runs as a team of one, and the runtime decides so
// before anything else (dynamic adjustment, the other way to bound a team,
// asks the system for the load and the CPUs at every section, thousands of
// times per read). The maximum is the calling thread's own; it is put back
// as the caller had it when the call ends.
class OneThreadPerCall {
 public:
  OneThreadPerCall() : levels_(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
  ~OneThreadPerCall() { omp_set_max_active_levels(levels_); }
  OneThreadPerCall(const OneThreadPerCall&) = delete;
  OneThreadPerCall& operator=(const OneThreadPerCall&) = delete;

 private:
  const int levels_;
};

}  // namespace

TesseractSession::TesseractSession() = default;

TesseractSession::~TesseractSession() {
  if (api_) api_->End();
}

bool TesseractSession::Start(const std::string& languages) {
  std::lock_guard lock(mutex_);
  OneThreadPerCall oneThread;
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, languages.c_str()) != 0) return false;
  api_ = std::move(api);
  return true;
}

bool TesseractSession::ReadText(const std::string& imagePath, std::string& text) {
  std::lock_guard lock(mutex_);
  if (!api_) return false;
  OneThreadPerCall oneThread;
  Pix* picture = pixRead(imagePath.c_str());
  if (!picture) return false;
  api_->SetImage(picture);
  char* recognised = api_->GetUTF8Text();
  const bool ok = recognised != nullptr;
  if (ok) text = recognised;
  delete[] recognised;
  api_->Clear();
  pixDestroy(&picture);
  return ok;
}

bool TesseractSession::WriteDocument(const std::string& imagePath, const std::string& outputPath, int code,
                                     const std::string& workFolder) {
  std::lock_guard lock(mutex_);
  if (!api_) return false;
  OneThreadPerCall oneThread;
  // A fresh name in the work folder; the renderer appends its extension.
  std::string base = workFolder + "ocr-XXXXXX";
  const int fd = mkstemp(base.data());
  if (fd < 0) return false;
  close(fd);
  std::unique_ptr<tesseract::TessResultRenderer> renderer;
  std::string extension;
  switch (code) {
    case 0: renderer = std::make_unique<tesseract::TessTextRenderer>(base.c_str()), extension = ".txt"; break;
    case 2: renderer = std::make_unique<tesseract::TessHOcrRenderer>(base.c_str()), extension = ".hocr"; break;
    case 5:
    case 100:
      renderer = std::make_unique<tesseract::TessPDFRenderer>(base.c_str(), api_->GetDatapath(), code == 100);
      extension = ".pdf";
      break;
    default: std::remove(base.c_str()); return false;
  }
  const bool rendered = renderer->happy() && api_->ProcessPages(imagePath.c_str(), nullptr, 0, renderer.get());
  renderer.reset();  // closes the file
  std::remove(base.c_str());
  const std::string written = base + extension;
  if (!rendered) {
    std::remove(written.c_str());
    return false;
  }
  return MoveFile(written, outputPath);
}

}  // namespace tq::engines
