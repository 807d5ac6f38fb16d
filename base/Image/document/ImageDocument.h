#pragma once
// The records behind TqImageWriter and TqImageReader.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Image/document/PdfDocument.h"
#include "Image/files/GifComposer.h"
#include "Image/files/TiffCodec.h"

// A document being written: exactly one of the two is set.
struct TqImageWriterRec {
  std::unique_ptr<tq::PdfDocument> pdf;
  std::unique_ptr<tq::TiffWriter> tiff;
};

// An opened picture: its encoded bytes, decoded page by page on request.
// A GIF keeps its composed screen between pages, so reading the frames in
// order draws each frame once.
struct TqImageReaderRec {
  std::vector<uint8_t> bytes;
  int32_t pages = 0;
  std::mutex gifLock;  // one page composed at a time
  std::unique_ptr<tq::GifComposer> gif;
  tq::GifSurvey gifSurvey;
};

namespace tq {

// Starts a PDF (".pdf") or TIFF (".tif", ".tiff") document on the UTF-8
// path with the first page. 3: other extension, bad quality; the codes of
// the first page; 15: document not begun.
TqResult StartImageDocument(const std::string& path, const TqImageRec& first, int32_t quality,
                            TqImageWriterRec** out);
// Starts a TIFF document in a stream. 3: format code not 4, bad quality.
TqResult StartImageDocumentInStream(TqStreamRec* stream, int32_t format, const TqImageRec& first, int32_t quality,
                                    TqImageWriterRec** out);
// 3: bad quality; 7; 15.
TqResult AppendImagePage(TqImageWriterRec& writer, const TqImageRec& image, int32_t quality);
// Completes the document and frees the writer. 0 or 15.
TqResult FinishImageDocument(TqImageWriterRec* writer);

// 5: not a decodable picture.
TqResult OpenImageReaderBytes(std::vector<uint8_t> bytes, TqImageReaderRec** out);
// The file read whole. 5: unreadable or not decodable.
TqResult OpenImageReaderFile(const std::string& path, TqImageReaderRec** out);
// Page `index` into a new image; `type` as DecodeImageMemory. 3: index not
// below the page count, bad type; 5; 7.
TqResult LoadImageReaderPage(TqImageReaderRec& reader, int32_t index, int32_t type, TqImageRec** out);

}  // namespace tq
