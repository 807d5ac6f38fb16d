// Base64, DES and MD5 exports: the common checks, then the codec. Nothing is
// written unless every argument is sound.
#include <cstring>

#include "core/ExportGate.h"
#include "core/codec/Base64.h"
#include "core/codec/Des.h"
#include "core/codec/Md5.h"

using tq::Gate;

namespace {

// Shared by both DES exports: the buffer must be at least one whole 8-byte block. It is
// transformed in place with a schedule built from the 8-byte key.
TqResult RunDes(void* buffer, uint32_t length, const void* key, bool decrypt) {
  if (TqResult r = Gate().In(buffer).In(key).Arg(length > 0 && length % 8 == 0)) return r;
  return tq::Guarded([&] {
    const tq::DesKeySchedule schedule(static_cast<const uint8_t*>(key));
    auto* bytes = static_cast<uint8_t*>(buffer);
    decrypt ? schedule.Decrypt(bytes, length / 8) : schedule.Encrypt(bytes, length / 8);
    return TQ_OK;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqBase64Encode(const void* data, uint32_t length, char* text, uint32_t* textLength) {
  // The text of the largest inputs would not fit the 32-bit length.
  if (TqResult r = Gate().In(data).Arg(length > 0 && tq::Base64TextLength(length) <= UINT32_MAX)) return r;
  return tq::Guarded([&] {
    // A null text skips the encoding and a null textLength skips the count, so a first call with
    // null text sizes the buffer; for example, 5 bytes need 4 + 4 = 8 characters.
    if (text) tq::EncodeBase64({static_cast<const uint8_t*>(data), length}, text);
    if (textLength) *textLength = static_cast<uint32_t>(tq::Base64TextLength(length));
    return TQ_OK;
  });
}

TQAPI TqResult TqBase64Decode(const char* text, uint32_t textLength, void* data, uint32_t* dataLength) {
  if (TqResult r = Gate().In(text).Arg(textLength > 0)) return r;
  return tq::Guarded([&]() -> TqResult {
    // Pass null data first to learn the byte count, which comes from the '=' positions alone; for
    // example, a 4-character text ending in '==' gives 1 byte.
    if (data) tq::DecodeBase64(text, textLength, static_cast<uint8_t*>(data));
    if (dataLength) *dataLength = static_cast<uint32_t>(tq::Base64DataLength(text, textLength));
    return TQ_OK;
  });
}

TQAPI TqResult TqDesEncrypt(void* buffer, uint32_t length, const void* key) {
  return RunDes(buffer, length, key, false);
}

TQAPI TqResult TqDesDecrypt(void* buffer, uint32_t length, const void* key) {
  return RunDes(buffer, length, key, true);
}

TQAPI TqResult TqGenerateMd5(const void* data, uint32_t length, uint8_t* digest) {
  if (TqResult r = Gate().In(data).Arg(length > 0).Out(digest)) return r;
  return tq::Guarded([&]() -> TqResult {
    const auto sum = tq::Md5Digest({static_cast<const uint8_t*>(data), length});
    // The caller's digest buffer must hold the full 16 bytes copied here.
    std::memcpy(digest, sum.data(), sum.size());
    return TQ_OK;
  });
}

}  // extern "C"
