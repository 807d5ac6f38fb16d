/*
 * Loads a picture's bytes from a module's resources and decodes them with the general decoders for
 * colour, grey or alpha images. A resource without a path gives a bad-argument code, and a failed
 * load gives I/O. A resource that loads but does not decode is also reported as I/O.
 */
#include "Image/files/ResourceImages.h"

#include <QByteArray>
#include <span>

#include "Image/files/ImageCodec.h"
#include "platform/Resources.h"

namespace tq {
namespace {

// 3 when the module has no such resource, 15 when it cannot be read.
TqResult LoadBytes(const char* module, uint32_t id, QByteArray* bytes) {
  const std::string_view name = module ? std::string_view(module) : platform::kTqBaseModule;
  // Example: an id of 0x10005 looks up resource 5.
  const uint32_t shortId = id & 0xffff;
  if (platform::ResourcePath(name, shortId).isEmpty()) return TQ_E_BAD_ARGUMENT;
  return platform::LoadResource(name, shortId, bytes) ? TQ_OK : TQ_E_IO;
}

std::span<const uint8_t> BytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

// A resource that does not decode is a broken resource, not bad input.
TqResult ResourceCode(TqResult decoded) { return decoded == TQ_E_NOT_DECODABLE ? TQ_E_IO : decoded; }

}  // namespace

TqResult DecodeResourceImage(const char* module, uint32_t id, int32_t type, TqImageRec** out) {
  // The output pointer and type are checked before any resource is loaded, so a bad request never
  // touches the module.
  if (!out || type < TQ_IMAGE_AUTO || type > TQ_IMAGE_GRAY) return TQ_E_BAD_ARGUMENT;
  QByteArray bytes;
  if (TqResult r = LoadBytes(module, id, &bytes)) return r;
  return ResourceCode(DecodeImageMemory(BytesOf(bytes), type, out));
}

TqResult DecodeResourceAlphaImage(const char* module, uint32_t id, TqAlphaImageRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  QByteArray bytes;
  if (TqResult r = LoadBytes(module, id, &bytes)) return r;
  return ResourceCode(DecodeAlphaImageMemory(BytesOf(bytes), out));
}

}  // namespace tq
