/*
 * Fuzz entry that feeds arbitrary bytes to each decoding path and reports whether all of them
 * behaved. Every call must return success, not-decodable or out-of-memory. DecodeEverything caps
 * the pixel count, then tries whole-image decodes in three types, the alpha decode and extra
 * pages. It then checks that the page reader matches single-page decodes, and runs a frame decode
 * when the JPEG header probes.
 */
#include "DecodeFuzzEntry.h"

#include <cstring>
#include <memory>
#include <span>

#include "Image/document/ImageDocument.h"
#include "Image/files/ImageCodec.h"
#include "Image/files/PictureTarget.h"

namespace imgfuzz {
namespace {

// Any other result counts as a failure of the run.
bool Acceptable(TqResult result) {
  return result == TQ_OK || result == TQ_E_NOT_DECODABLE || result == TQ_E_NO_MEMORY;
}

bool SamePixels(const TqImageRec& a, const TqImageRec& b) {
  if (a.width != b.width || a.height != b.height || a.type != b.type) return false;
  // Gray rows take one byte per pixel and other types three. Only width times that is compared for
  // each row, so row padding is ignored.
  const size_t rowBytes = static_cast<size_t>(a.width) * (a.type == TQ_IMAGE_GRAY ? 1 : 3);
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(tq::PictureRow(a, y), tq::PictureRow(b, y), rowBytes) != 0) return false;
  return true;
}

// The page reader, which keeps its place between pages, gives what decoding
// each page alone gives, read in order and then back at the start.
bool ReaderAgreesWithSinglePages(std::span<const uint8_t> bytes) {
  TqImageReaderRec* opened = nullptr;
  const TqResult r = tq::OpenImageReaderBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), &opened);
  if (r != TQ_OK) return Acceptable(r);
  const std::unique_ptr<TqImageReaderRec> reader(opened);
  bool ok = true;
  // Page 0 is read again at the end to make the reader go back after moving forward; pages past
  // the count are skipped.
  for (int32_t page : {0, 1, 2, 3, 0}) {
    if (page >= reader->pages) continue;
    TqImageRec* fromReader = nullptr;
    TqImageRec* alone = nullptr;
    const TqResult a = tq::LoadImageReaderPage(*reader, page, TQ_IMAGE_AUTO, &fromReader);
    const TqResult b = tq::DecodeImagePage(bytes, page, TQ_IMAGE_AUTO, &alone);
    // Both routes must give the same result, and on success the same pixels.
    ok = ok && Acceptable(a) && a == b && (a != TQ_OK || SamePixels(*fromReader, *alone));
    tq::DeleteImageRecord(fromReader);
    tq::DeleteImageRecord(alone);
  }
  return ok;
}

}  // namespace

bool DecodeEverything(const uint8_t* data, size_t size) {
  // Small pictures are enough to reach every path and keep runs fast.
  tq::SetDecodePixelLimit(int64_t{1} << 22);
  const std::span<const uint8_t> bytes(data, size);
  bool ok = true;
  for (int32_t type : {TQ_IMAGE_AUTO, TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    TqImageRec* image = nullptr;
    const TqResult r = tq::DecodeImageMemory(bytes, type, &image);
    // A decoded image must exist exactly when the result is success.
    ok = ok && Acceptable(r) && (r == TQ_OK) == (image != nullptr);
    tq::DeleteImageRecord(image);
  }
  TqAlphaImageRec* alpha = nullptr;
  ok = ok && Acceptable(tq::DecodeAlphaImageMemory(bytes, &alpha));
  tq::DeleteImageRecord(alpha);
  const int32_t pages = tq::CountImagePages(bytes);
  // Page 0 was already covered by the whole-image decodes, so only pages 1 to 3 are tried.
  for (int32_t page = 1; page < pages && page < 4; ++page) {
    TqImageRec* image = nullptr;
    ok = ok && Acceptable(tq::DecodeImagePage(bytes, page, TQ_IMAGE_AUTO, &image));
    tq::DeleteImageRecord(image);
  }
  ok = ok && ReaderAgreesWithSinglePages(bytes);
  tq::JpegHeader header;
  if (tq::ProbeJpegHeader(bytes, &header)) {
    TqImageRec* frame = nullptr;
    ok = ok && Acceptable(tq::DecodeJpegFrame(bytes, TQ_IMAGE_AUTO, &frame));
    tq::DeleteImageRecord(frame);
  }
  return ok;
}

}  // namespace imgfuzz
