#include "DecodeFuzzEntry.h"

#include <span>

#include "Image/files/ImageCodec.h"
#include "Image/files/PictureTarget.h"

namespace imgfuzz {
namespace {

bool Acceptable(TqResult result) {
  return result == TQ_OK || result == TQ_E_NOT_DECODABLE || result == TQ_E_NO_MEMORY;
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
    ok = ok && Acceptable(r) && (r == TQ_OK) == (image != nullptr);
    tq::DeleteImageRecord(image);
  }
  TqAlphaImageRec* alpha = nullptr;
  ok = ok && Acceptable(tq::DecodeAlphaImageMemory(bytes, &alpha));
  tq::DeleteImageRecord(alpha);
  const int32_t pages = tq::CountImagePages(bytes);
  for (int32_t page = 1; page < pages && page < 4; ++page) {
    TqImageRec* image = nullptr;
    ok = ok && Acceptable(tq::DecodeImagePage(bytes, page, TQ_IMAGE_AUTO, &image));
    tq::DeleteImageRecord(image);
  }
  tq::JpegHeader header;
  if (tq::ProbeJpegHeader(bytes, &header)) {
    TqImageRec* frame = nullptr;
    ok = ok && Acceptable(tq::DecodeJpegFrame(bytes, TQ_IMAGE_AUTO, &frame));
    tq::DeleteImageRecord(frame);
  }
  return ok;
}

}  // namespace imgfuzz
