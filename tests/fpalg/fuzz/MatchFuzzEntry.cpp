/*
 * Turns one fuzz input into a call to a match export. The first byte picks the operation and
 * flags, and the second is read as a signed match level. The remaining bytes become either the
 * texts directly or zero-padded records that are optionally repaired, re-summed and encoded.
 * Templates and the feature are built first; the switch then calls one export and aborts through
 * Check when its return falls outside the accepted codes, which the fuzzer reports as a crash.
 * Inputs shorter than two bytes do nothing.
 */
#include "MatchFuzzEntry.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Api.h"
#include "Record.h"

namespace fpfuzz {
namespace {

// The low two bits select the operation. For the users operations, the top three bits (mode >> 5)
// give the template count.
enum ModeBits : uint8_t {
  kOperation = 3,      // 0 Match512, 1 MatchBase64, 2 Users512, 3 UsersBase64
  kRawText = 4,        // the input bytes are the texts
  kRepair = 8,         // tag 5, count and minutiae in range
  kKeepChecksum = 16,  // leave byte 3 as given
};

// Reduces the tag, count (to 0..27), quality (to 0..100) and each slot's x, y and direction into
// range by modulo, so count 200 becomes 4. Every slot is rewritten, not only the counted ones.
void Repair(uint8_t* record) {
  record[zv::tz::kTag] = zv::kTzFormatTag;
  record[zv::tz::kCount] %= 28;
  record[zv::tz::kQuality] %= 101;
  for (int slot = 0; slot < zv::kMaxMinutiae; ++slot) {
    zv::MinutiaWordFields f = zv::UnpackMinutiaWord(zv::ReadMinutiaWord(record, slot));
    f.x %= 140;
    f.y %= 180;
    f.direction %= 360;
    zv::WriteMinutiaWord(record, slot, zv::PackMinutiaWord(f));
  }
}

std::string Encode(const uint8_t* bytes, bool base64) {
  std::string text(base64 ? zv::kBase64TextSize : zv::kText512Size, '\0');
  if (base64) {
    zv::EncodeRecordBase64(bytes, zv::kTzDataSize, text.data(), text.size());
  } else {
    zv::EncodeText512(bytes, text.data(), zv::kTzDataSize);
  }
  return text;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

int RunMatchFuzzInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  // Reinterpreted as signed, so byte 0xFF gives level -1.
  const int level = static_cast<int8_t>(data[1]);
  data += 2;
  size -= 2;
  const int operation = mode & kOperation;
  const bool base64 = operation == 1 || operation == 3;
  const bool users = operation >= 2;
  // With the top mode bits all zero, the users operations get zero templates.
  const int n = users ? (mode >> 5) : 1;  // 0..7 templates
  const size_t textSize = base64 ? zv::kBase64TextSize : zv::kText512Size;

  std::string templates;
  std::string feature;
  if (mode & kRawText) {
    std::string all(data, data + size);
    // Short input is padded with '0' or 'A' and longer input is cut to n templates plus one
    // feature. With n = 2 there are three text slots.
    all.resize(textSize * (n + 1), base64 ? 'A' : '0');
    templates = all.substr(0, textSize * n);
    feature = all.substr(textSize * n, textSize);
  } else {
    // Bytes beyond n + 1 records are ignored, and missing bytes stay zero.
    std::vector<uint8_t> bytes(zv::kTzDataSize * (n + 1), 0);
    for (size_t k = 0; k < size && k < bytes.size(); ++k) bytes[k] = data[k];
    // Repair runs before summing, so the patched sum covers the repaired bytes. With kKeepChecksum
    // set, the loader sees the sum from the input.
    for (size_t at = 0; at < bytes.size(); at += zv::kTzRecordSize) {
      if (mode & kRepair) Repair(&bytes[at]);
      if (!(mode & kKeepChecksum)) zv::WriteTzRecordSum(&bytes[at]);
    }
    for (int k = 0; k < n; ++k) templates += Encode(&bytes[zv::kTzDataSize * k], base64);
    feature = Encode(&bytes[zv::kTzDataSize * n], base64);
  }

  switch (operation) {
    case 0:
    case 1: {
      const int32_t r = base64 ? zv::FingerMatchBase64(templates.c_str(), feature.c_str(), level)
                               : zv::FingerMatch512(templates.c_str(), feature.c_str(), level);
      // The single match may answer 0, -1 to -4, -6 or -7. A -5 or any positive value aborts.
      Check(r == 0 || r == -1 || r == -2 || r == -3 || r == -4 || r == -6 || r == -7);
      break;
    }
    default: {
      const int32_t r = base64 ? zv::FingerUsersMatchBase64(templates.c_str(), n, feature.c_str(), level)
                               : zv::FingerUsersMatch512(templates.c_str(), n, feature.c_str(), level);
      // The users match may answer -3 up to n - 1; with n = 0 only -3 to -1 pass.
      Check(r >= -3 && r < n);
      break;
    }
  }
  return 0;
}

}  // namespace fpfuzz
