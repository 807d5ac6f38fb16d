/*
 * Builds the records behind image writers and readers. A writer starts with its first page and
 * holds either a PDF document, chosen by a PDF path, or a TIFF writer on a file or a stream. Later
 * pages go to whichever of the two is set, and finishing closes it and frees the record. A reader
 * keeps the whole encoded picture and the page count found at opening, and decodes pages on
 * request. GIF readers also keep a composer that holds state between pages, so it is used under a
 * lock.
 */
#include "Image/document/ImageDocument.h"

#include <new>

#include "Image/files/ImageCodec.h"
#include "core/objects/StreamRecord.h"

namespace tq {
namespace {

bool QualityValid(int32_t quality) { return quality >= 0 && quality <= 100; }

TqResult Adopt(TqImageWriterRec* record, TqImageWriterRec** out) {
  *out = record;
  return TQ_OK;
}

}  // namespace

TqResult StartImageDocument(const std::string& path, const TqImageRec& first, int32_t quality,
                            TqImageWriterRec** out) {
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  // With nothrow allocation a failure shows as null and becomes TQ_E_NO_MEMORY instead of an
  // exception.
  auto record = std::unique_ptr<TqImageWriterRec>(new (std::nothrow) TqImageWriterRec{});
  if (!record) return TQ_E_NO_MEMORY;
  if (IsPdfPath(path)) {
    record->pdf = std::make_unique<PdfDocument>();
    // Any early return from here on destroys the record, and with it the PdfDocument, whose
    // destructor discards the unfinished temporary file.
    if (TqResult r = record->pdf->Open(path)) return r;
    if (TqResult r = record->pdf->AddImagePage(first, quality)) return r;  // the unfinished file is dropped
    return Adopt(record.release(), out);
  }
  if (FormatOfPath(path) != ImageFormat::kTiff) return TQ_E_BAD_ARGUMENT;
  record->tiff = std::make_unique<TiffWriter>();
  if (TqResult r = record->tiff->OpenFile(path)) return r;
  if (TqResult r = record->tiff->AppendPage(first)) return r;
  return Adopt(record.release(), out);
}

TqResult StartImageDocumentInStream(TqStreamRec* stream, int32_t format, const TqImageRec& first, int32_t quality,
                                    TqImageWriterRec** out) {
  if (format != static_cast<int32_t>(ImageFormat::kTiff) || !QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  auto record = std::unique_ptr<TqImageWriterRec>(new (std::nothrow) TqImageWriterRec{});
  if (!record) return TQ_E_NO_MEMORY;
  record->tiff = std::make_unique<TiffWriter>();
  if (TqResult r = record->tiff->OpenStream(stream)) return r;
  if (TqResult r = record->tiff->AppendPage(first)) return r;
  return Adopt(record.release(), out);
}

TqResult AppendImagePage(TqImageWriterRec& writer, const TqImageRec& image, int32_t quality) {
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  if (writer.pdf) return writer.pdf->AddImagePage(image, quality);
  return writer.tiff->AppendPage(image);
}

TqResult FinishImageDocument(TqImageWriterRec* writer) {
  // The handle is gone after this call however the closing ends, an
  // exception included.
  const std::unique_ptr<TqImageWriterRec> owned(writer);
  // A record made by the start functions always has one of the two set, so the TIFF branch has a
  // writer to finish.
  return owned->pdf ? owned->pdf->Close() : owned->tiff->Finish();
}

TqResult OpenImageReaderBytes(std::vector<uint8_t> bytes, TqImageReaderRec** out) {
  const int32_t pages = CountImagePages(bytes);
  if (pages <= 0) return TQ_E_NOT_DECODABLE;
  auto record = std::unique_ptr<TqImageReaderRec>(new (std::nothrow) TqImageReaderRec{});
  if (!record) return TQ_E_NO_MEMORY;
  record->bytes = std::move(bytes);
  record->pages = pages;
  // Only a GIF gets a composer and a survey, both built once at opening; the survey's resolutions
  // are reused for every page.
  if (SniffImageFormat(record->bytes) == ImageFormat::kGif) {
    record->gifSurvey = SurveyGif(record->bytes);
    record->gif = std::make_unique<GifComposer>(record->bytes);
  }
  *out = record.release();
  return TQ_OK;
}

TqResult OpenImageReaderFile(const std::string& path, TqImageReaderRec** out) {
  std::vector<uint8_t> bytes;
  if (TqResult r = ReadPictureFile(path, bytes)) return r;
  return OpenImageReaderBytes(std::move(bytes), out);
}

TqResult LoadImageReaderPage(TqImageReaderRec& reader, int32_t index, int32_t type, TqImageRec** out) {
  if (index < 0 || index >= reader.pages || type < TQ_IMAGE_AUTO || type > TQ_IMAGE_GRAY) return TQ_E_BAD_ARGUMENT;
  // Other formats decode straight from the stored bytes on each call, without taking the lock.
  if (!reader.gif) return DecodeImagePage(reader.bytes, index, type, out);
  const std::lock_guard<std::mutex> hold(reader.gifLock);
  if (TqResult r = reader.gif->ComposeTo(index)) return r;
  PictureTarget target = PictureTarget::ForImage(type);
  if (TqResult r = reader.gif->Deliver(target, reader.gifSurvey.xDpi, reader.gifSurvey.yDpi)) return r;
  *out = target.TakeImage();
  return TQ_OK;
}

}  // namespace tq
