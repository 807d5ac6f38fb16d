#pragma once
// The binary feature and template records and the two text forms in which
// every record crosses the library boundary.
//
// TzRecord (128 bytes, multi-byte fields big-endian):
//   0      format tag, always kTzFormatTag
//   1      minutiae stored, 0..27
//   2      record quality 0..100
//   3      checksum: 8-bit sum of bytes 0..2 and 4..127
//   4..9   two SingularPointEntry (an entry with x = 0 ends the list)
//   10     distance from the print centre to the nearest reliable singular
//          point, 255 when there is none
//   11..17 ridge half-period histogram (percentages for 2..8 pixels)
//   18     pattern class * 16 + confidence
//   19     0
//   20..   27 MinutiaWord slots of 4 bytes; unused slots are 0
// Coordinates are in 2-pixel units of the 216 x 288 canvas (x < 108, y < 144).
//
// TzData (feature) = one TzRecord + 128 zero bytes.
// MbData (template) = two TzRecords.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zv {

constexpr size_t kTzRecordSize = 128;
constexpr size_t kTzDataSize = 256;
constexpr size_t kMbDataSize = 256;
constexpr size_t kText512Size = 512;
constexpr size_t kBase64TextSize = 344;  // 256 bytes, ending in "=="
constexpr int kMaxMinutiae = 27;
constexpr int kMaxSingularPoints = 2;
constexpr uint8_t kTzFormatTag = 5;
constexpr uint8_t kNoCoreDistance = 255;

// Byte offsets inside a TzRecord.
namespace tz {
constexpr size_t kTag = 0;
constexpr size_t kCount = 1;
constexpr size_t kQuality = 2;
constexpr size_t kChecksum = 3;
constexpr size_t kSingularPoints = 4;  // 2 x 3 bytes
constexpr size_t kCoreDistance = 10;
constexpr size_t kPeriodHistogram = 11;  // 7 bytes
constexpr size_t kPeriodBins = 7;
constexpr size_t kPattern = 18;
constexpr size_t kMinutiae = 20;  // 27 x 4 bytes
}  // namespace tz

using TzData = std::array<uint8_t, kTzDataSize>;
using MbData = std::array<uint8_t, kMbDataSize>;

constexpr char kAlgorithmVersion[] = "Fingerprint Algorithms V5.7.6.3";

// Field values of one MinutiaWord exactly as stored (already halved where
// the record halves them).
struct MinutiaWordFields {
  uint8_t x = 0;               // 2-pixel units
  uint8_t y = 0;               // 2-pixel units
  uint8_t typeBit = 0;         // 0 ridge ending, 1 bifurcation (type - 1)
  uint8_t qualityStep = 0;     // (record quality * 15 / 100) / 2, 0..7
  uint8_t roughnessStep = 0;   // ring roughness / 2, 0..7
  uint16_t direction = 0;      // degrees 0..359 (9 bits)
};

// direction + 2^9 roughness + 2^12 quality + 2^15 type + 2^16 y + 2^24 x.
uint32_t PackMinutiaWord(const MinutiaWordFields& fields);
MinutiaWordFields UnpackMinutiaWord(uint32_t word);
uint32_t ReadMinutiaWord(const uint8_t* record, int slot);
void WriteMinutiaWord(uint8_t* record, int slot, uint32_t word);

// One stored singular point: position in 2-pixel units, reliability 0..15,
// direction code 1..16 (steps of 22.5 degrees).
struct SingularPointFields {
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t reliability = 0;
  uint8_t directionCode = 1;
};

void PackSingularPoint(const SingularPointFields& point, uint8_t entry[3]);
SingularPointFields UnpackSingularPoint(const uint8_t entry[3]);

// 8-bit sum of bytes 0..2 and 4..127.
uint8_t TzRecordSum(const uint8_t* record);
bool CheckTzRecordSum(const uint8_t* record);
// Stores the checksum in byte 3.
void WriteTzRecordSum(uint8_t* record);

// Two characters per byte: 0x30 | high nibble, 0x30 | low nibble.
void EncodeText512(const uint8_t* bytes, char* out, size_t n);
// 0 on success, -1 at the first character outside 0x30..0x3F (bytes decoded
// before it stay written).
int DecodeText512(const char* text, uint8_t* out, size_t n);

// Standard Base64 with padding, no NUL. Returns the characters written, or 0
// when capacity is too small (nothing written then).
size_t EncodeRecordBase64(const uint8_t* bytes, size_t n, char* out, size_t capacity);
// Returns the number of bytes decoded, or 0 when the length is not a multiple
// of 4, a character is outside the alphabet ("=" counts only as the last one
// or two), or the result would not fit in capacity (checked before anything
// is written).
size_t DecodeRecordBase64(const char* text, size_t length, uint8_t* out, size_t capacity);

}  // namespace zv
