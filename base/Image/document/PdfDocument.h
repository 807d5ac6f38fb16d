#pragma once
// A PDF document of image pages on its way to a file. JPEG pages keep the
// encoder's bytes unchanged (the picture is not decoded again by the reader
// of the PDF); pictures with transparency are stored losslessly (zlib) with
// their alpha as a soft mask. Each page measures the picture's pixels at its
// resolution: width x 72 / xDpi by height x 72 / yDpi points.
//
// The document is written to a temporary file beside the target, which
// replaces the target only when Close() completes it: a document that fails
// or is never closed leaves an existing file as it was.
#include <cstdint>
#include <memory>
#include <string>

#include "Image/files/ImageCodec.h"

namespace tq {

class PdfDocument {
 public:
  PdfDocument();
  // Discards an unfinished document.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Starts a document for `path` (UTF-8). 3: empty path; 15: the folder
  // cannot take the temporary file.
  TqResult Open(const std::string& path);

  // Appends the image as a JPEG of `quality` (0..100, 0 = 75), encoded
  // straight into the file. 9: not open; 3: bad quality; the JPEG encoder's
  // codes (7 memory, 15 encoder failure) when it fails before writing, which
  // leaves the document as it was; 15: the page could not be written or the
  // encoder failed part-way, after which the document can no longer be
  // completed.
  TqResult AddImagePage(const TqImageRec& image, int32_t quality);
  // Appends an alpha image, losslessly with its transparency. `quality` is
  // checked (3) but plays no part. 9: not open; 7: memory; 15: the page
  // could not be written, as above.
  TqResult AddAlphaImagePage(const TqAlphaImageRec& image, int32_t quality);

  // Completes the document and moves it into place. 0; 9 not open; 15 when a
  // page failed to be written or the file could not be completed (the target
  // then stays as it was). The document is closed afterwards either way.
  TqResult Close();

  int32_t PageCount() const;
  bool IsOpen() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One-page PDF files, as the image file functions write them for ".pdf".
// 3 bad quality; otherwise the codes above.
TqResult WritePdfImageFile(const TqImageRec& image, const std::string& path, int32_t quality);
TqResult WritePdfAlphaImageFile(const TqAlphaImageRec& image, const std::string& path, int32_t quality);

}  // namespace tq
