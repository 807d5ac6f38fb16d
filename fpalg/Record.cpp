/*
 * Packs and unpacks the fixed-offset fields of a 128-byte TzRecord, keeps its 8-bit checksum, and
 * converts whole records to and from two text forms: two characters per byte in 0x30..0x3F, or
 * padded Base64. All functions work on caller-supplied buffers; the Text512 pair writes or reads
 * exactly 2n characters for n bytes, and only the Base64 pair compares sizes against a capacity.
 */
#include "Record.h"

namespace zv {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, -1 outside the alphabet ("=" included).
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Maps 0x30..0x3F to 0..15 (':' is 0x3A, so 10) and anything else to -1.
int Text512Nibble(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x30 && u <= 0x3F) ? u - 0x30 : -1;
}

}  // namespace

// Because the fields are summed, each must fit its width (direction 9 bits, the steps 3 bits) or
// it carries into the next field. Example: x 10, y 20, type 1, quality 3, roughness 2, direction
// 90 gives 90 + 1024 + 12288 + 32768 + 1310720 + 167772160 = 169129050.
uint32_t PackMinutiaWord(const MinutiaWordFields& f) {
  // A sum rather than an OR: this is how stored records were written.
  return static_cast<uint32_t>(f.direction) + (static_cast<uint32_t>(f.roughnessStep) << 9) +
         (static_cast<uint32_t>(f.qualityStep) << 12) + (static_cast<uint32_t>(f.typeBit) << 15) +
         (static_cast<uint32_t>(f.y) << 16) + (static_cast<uint32_t>(f.x) << 24);
}

// Masks each field to its width, so it inverts PackMinutiaWord only for in-range fields.
MinutiaWordFields UnpackMinutiaWord(uint32_t word) {
  MinutiaWordFields f;
  f.x = static_cast<uint8_t>(word >> 24);
  f.y = static_cast<uint8_t>(word >> 16);
  f.typeBit = static_cast<uint8_t>((word >> 15) & 1u);
  f.qualityStep = static_cast<uint8_t>((word >> 12) & 7u);
  f.roughnessStep = static_cast<uint8_t>((word >> 9) & 7u);
  f.direction = static_cast<uint16_t>(word & 0x1FFu);
  return f;
}

uint32_t ReadMinutiaWord(const uint8_t* record, int slot) {
  // Slots 0..26 sit 4 bytes apart from offset 20, most significant byte first; slot 26 ends at
  // byte 127.
  const uint8_t* p = record + tz::kMinutiae + 4 * static_cast<size_t>(slot);
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void WriteMinutiaWord(uint8_t* record, int slot, uint32_t word) {
  uint8_t* p = record + tz::kMinutiae + 4 * static_cast<size_t>(slot);
  p[0] = static_cast<uint8_t>(word >> 24);
  p[1] = static_cast<uint8_t>(word >> 16);
  p[2] = static_cast<uint8_t>(word >> 8);
  p[3] = static_cast<uint8_t>(word);
}

void PackSingularPoint(const SingularPointFields& point, uint8_t entry[3]) {
  entry[0] = point.x;
  entry[1] = point.y;
  // The direction code 1..16 is stored as 0..15 in the low nibble. Example: reliability 9 and code
  // 4 give 147, and unpacking gives 147 >> 4 = 9 and (147 & 15) + 1 = 4.
  entry[2] = static_cast<uint8_t>(point.reliability * 16 + point.directionCode - 1);
}

SingularPointFields UnpackSingularPoint(const uint8_t entry[3]) {
  SingularPointFields point;
  point.x = entry[0];
  point.y = entry[1];
  point.reliability = static_cast<uint8_t>(entry[2] >> 4);
  point.directionCode = static_cast<uint8_t>((entry[2] & 15) + 1);
  return point;
}

uint8_t TzRecordSum(const uint8_t* record) {
  // Every byte but the checksum, modulo 256: summing all and taking the
  // checksum back out is the same and lets the loop run in vector lanes.
  unsigned sum = 0;
  for (size_t i = 0; i < kTzRecordSize; ++i) sum += record[i];
  // The unsigned subtraction wraps harmlessly, since only the low 8 bits are kept.
  return static_cast<uint8_t>(sum - record[tz::kChecksum]);
}

bool CheckTzRecordSum(const uint8_t* record) { return TzRecordSum(record) == record[tz::kChecksum]; }

void WriteTzRecordSum(uint8_t* record) { record[tz::kChecksum] = TzRecordSum(record); }

void EncodeText512(const uint8_t* bytes, char* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Example: byte 0xA7 becomes 0x3A and 0x37.
    out[2 * i] = static_cast<char>(0x30 | (bytes[i] >> 4));
    out[2 * i + 1] = static_cast<char>(0x30 | (bytes[i] & 15));
  }
}

int DecodeText512(const char* text, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int high = Text512Nibble(text[2 * i]);
    const int low = Text512Nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return -1;
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return 0;
}

size_t EncodeRecordBase64(const uint8_t* bytes, size_t n, char* out, size_t capacity) {
  // Four characters per started group of three bytes; 256 bytes give 344.
  const size_t length = 4 * ((n + 2) / 3);
  if (capacity < length) return 0;
  size_t o = 0;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out[o++] = kBase64Alphabet[(v >> 18) & 63];
    out[o++] = kBase64Alphabet[(v >> 12) & 63];
    out[o++] = kBase64Alphabet[(v >> 6) & 63];
    out[o++] = kBase64Alphabet[v & 63];
  }
  const size_t rest = n - i;
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // "=".
  if (rest > 0) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out[o++] = kBase64Alphabet[(v >> 18) & 63];
    out[o++] = kBase64Alphabet[(v >> 12) & 63];
    out[o++] = rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out[o++] = '=';
  }
  return length;
}

size_t DecodeRecordBase64(const char* text, size_t length, uint8_t* out, size_t capacity) {
  if (length % 4 != 0 || length == 0) return 0;
  size_t padding = 0;
  if (text[length - 2] == '=') {
    // Both padding places must hold "=": a text cut one character short
    // ends in "=" and whatever follows it, which is no record.
    if (text[length - 1] != '=') return 0;
    padding = 2;
  } else if (text[length - 1] == '=') {
    padding = 1;
  }
  // Example: 344 characters ending in "==" give 258 - 2 = 256 bytes.
  const size_t total = 3 * length / 4 - padding;
  // The text alone decides how much is written; refuse before writing when
  // it would not fit (an unpadded 344-character text yields 258 bytes).
  if (total > capacity) return 0;
  size_t o = 0;
  for (size_t g = 0; g < length; g += 4) {
    const bool last = g + 4 == length;
    // Padded places in the last group add zero bits and are never looked up, so an "=" anywhere
    // else fails Base64Value.
    const size_t chars = last ? 4 - padding : 4;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < chars) {
        value = Base64Value(text[g + k]);
        // Groups decoded before a bad character are already written to out when 0 is returned.
        if (value < 0) return 0;
      }
      v = (v << 6) | static_cast<uint32_t>(value);
    }
    const size_t bytes = last ? 3 - padding : 3;
    if (bytes >= 1) out[o++] = static_cast<uint8_t>(v >> 16);
    if (bytes >= 2) out[o++] = static_cast<uint8_t>(v >> 8);
    if (bytes >= 3) out[o++] = static_cast<uint8_t>(v);
  }
  return o;
}

}  // namespace zv
