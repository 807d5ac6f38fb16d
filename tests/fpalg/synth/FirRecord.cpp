/*
 * Wraps raw grey pixels in a 46-byte image record. The header starts zeroed, then the magic,
 * lengths, resolutions, bit depth, view numbers and image size are written big-endian at fixed
 * offsets, and the pixels are copied after the header. Width and height are written as given and
 * are not checked against the pixel count.
 */
#include "FirRecord.h"

#include <algorithm>

namespace fpsynth {
namespace {

// Writes the low `bytes` bytes of value, most significant first. For example, 30446 in six bytes
// is 00 00 00 00 76 EE.
void PutBigEndian(std::vector<uint8_t>& out, size_t offset, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

std::vector<uint8_t> WrapFirRecord(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height) {
  std::vector<uint8_t> record(kFirHeaderSize + pixels.size(), 0);
  const char magic[8] = {'F', 'I', 'R', 0, '0', '1', '0', 0};
  std::copy(magic, magic + 8, record.begin());
  PutBigEndian(record, 8, record.size(), 6);  // record length
  PutBigEndian(record, 18, 1, 1);             // one finger
  PutBigEndian(record, 19, 1, 1);             // pixels per inch
  PutBigEndian(record, 20, 363, 2);           // scan resolution
  PutBigEndian(record, 22, 363, 2);
  PutBigEndian(record, 24, 363, 2);  // image resolution
  PutBigEndian(record, 26, 363, 2);
  PutBigEndian(record, 28, 8, 1);  // bits per pixel
  // Length of the finger section: its 14-byte header plus the pixels.
  PutBigEndian(record, 32, 14 + pixels.size(), 4);
  PutBigEndian(record, 37, 1, 1);  // view count
  PutBigEndian(record, 38, 1, 1);  // view number
  PutBigEndian(record, 41, width, 2);
  PutBigEndian(record, 43, height, 2);
  std::copy(pixels.begin(), pixels.end(), record.begin() + kFirHeaderSize);
  return record;
}

}  // namespace fpsynth
