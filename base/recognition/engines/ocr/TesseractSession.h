#pragma once
// One Tesseract engine for the shipped OCR engine libraries. The engine is
// not safe to drive from two threads at once, so every call takes the
// session's lock.
#include <memory>
#include <mutex>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace tq::engines {

class TesseractSession {
 public:
  TesseractSession();
  ~TesseractSession();

  // Loads the languages ("eng+chi_sim") from the system's data. False when
  // they cannot be loaded.
  bool Start(const std::string& languages);

  // The UTF-8 text of a picture file. False when it cannot be read.
  bool ReadText(const std::string& imagePath, std::string& text);

  // Writes the document of a picture file to `outputPath` through a file in
  // `workFolder`: code 0 text, 2 hOCR, 5 PDF with the picture, 100 PDF of
  // the text alone. False on any failure (nothing is left at outputPath
  // then, unless something was there before).
  bool WriteDocument(const std::string& imagePath, const std::string& outputPath, int code,
                     const std::string& workFolder);

 private:
  std::mutex mutex_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace tq::engines
