// Image file exports: the common checks (image, stream and path arguments
// are arguments: null gives 3), then the codecs, guarded.
#include "Image/files/ImageCodec.h"
#include "Image/files/ResourceImages.h"
#include "core/ExportGate.h"

using tq::Gate;

extern "C" {

// The gate chains its checks and gives a nonzero result at the first failure, which returns before
// any decoding; otherwise the decode runs inside tq::Guarded and its result is returned.
TQAPI TqResult TqLoadImage(const wchar_t* path, int32_t type, TqImage* image) {
  if (TqResult r = Gate().In(path).Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeImageFile(path, type, image); });
}

TQAPI TqResult TqLoadAlphaImage(const wchar_t* path, TqAlphaImage* image) {
  if (TqResult r = Gate().In(path).Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeAlphaImageFile(path, image); });
}

// A stream handle is gated like a path, and the requested type goes to the decoder unchecked.
TQAPI TqResult TqLoadImageFromStream(TqStream stream, int32_t type, TqImage* image) {
  if (TqResult r = Gate().In(stream).Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeImageStream(stream, type, image); });
}

TQAPI TqResult TqLoadAlphaImageFromStream(TqStream stream, TqAlphaImage* image) {
  if (TqResult r = Gate().In(stream).Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeAlphaImageStream(stream, image); });
}

// Only the output pointer is gated here: module and id reach the resource decoder unchecked, and
// the resource type argument is ignored.
TQAPI TqResult TqLoadImageFromResource(const char* module, uint32_t id, const wchar_t* /*resourceType*/,
                                       int32_t type, TqImage* image) {
  if (TqResult r = Gate().Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeResourceImage(module, id, type, image); });
}

// As with colour images, the resource type is ignored and only the output pointer is checked.
TQAPI TqResult TqLoadAlphaImageFromResource(const char* module, uint32_t id, const wchar_t* /*resourceType*/,
                                            TqAlphaImage* image) {
  if (TqResult r = Gate().Out(image)) return r;
  return tq::Guarded([&] { return tq::DecodeResourceAlphaImage(module, id, image); });
}

// The image is checked before the path; quality reaches the encoder without a range check here.
TQAPI TqResult TqSaveImage(TqImage image, const wchar_t* path, int32_t quality) {
  if (TqResult r = Gate().In(image).In(path)) return r;
  return tq::Guarded([&] { return tq::EncodeImageFile(image, path, quality); });
}

TQAPI TqResult TqSaveAlphaImage(TqAlphaImage image, const wchar_t* path, int32_t quality) {
  if (TqResult r = Gate().In(image).In(path)) return r;
  return tq::Guarded([&] { return tq::EncodeAlphaImageFile(image, path, quality); });
}

// Format and quality are not checked here but are passed on to the stream encoder.
TQAPI TqResult TqSaveImageToStream(TqImage image, TqStream stream, int32_t format, int32_t quality) {
  if (TqResult r = Gate().In(image).In(stream)) return r;
  return tq::Guarded([&] { return tq::EncodeImageStream(image, stream, format, quality); });
}

TQAPI TqResult TqSaveAlphaImageToStream(TqAlphaImage image, TqStream stream, int32_t format, int32_t quality) {
  if (TqResult r = Gate().In(image).In(stream)) return r;
  return tq::Guarded([&] { return tq::EncodeAlphaImageStream(image, stream, format, quality); });
}

}  // extern "C"
