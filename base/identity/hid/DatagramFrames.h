#pragma once
// The report layout of the HID datagram transport: a datagram of any length
// travels as fixed 1025-byte reports, each a report id byte (0), a 12-byte
// big-endian header and up to 1012 payload bytes:
//   1-2 message id, 3-4 last-fragment flag, 5-6 fragment length (payload +
//   12), 7-8 CRC-16/USB over the fragment length bytes from byte 1 (taken
//   while the CRC field is 0), 9-12 offset of the payload in the datagram.
// The assembler joins received reports back into datagrams; it is plain
// state with no I/O, so it can be fed anything.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tq {

constexpr size_t kHidReportBytes = 1025;
constexpr size_t kFragmentHeaderBytes = 12;
constexpr size_t kFragmentPayloadBytes = 1012;
// The longest datagram the assembler joins; answers of the peripheral are a
// few hundred bytes, so anything near this is a fault of the sender.
constexpr size_t kMaxDatagramBytes = size_t{4} << 20;

using HidReport = std::array<uint8_t, kHidReportBytes>;

// CRC-16/USB (reflected polynomial 0xA001, initial 0xFFFF, final XOR 0xFFFF).
uint16_t ComputeDatagramCrc(const uint8_t* data, size_t length);

// The report carrying payload bytes [offset, offset + chunk) of a datagram
// of `total` bytes; chunk is at most 1012.
HidReport BuildFragmentReport(uint16_t messageId, std::span<const uint8_t> datagram, size_t offset);

struct FragmentHeader {
  uint16_t messageId = 0;
  bool last = false;
  uint16_t length = 0;  // payload + 12
  uint32_t offset = 0;
};

// The header of a received report, or false when the report cannot be
// trusted: a length outside 12..1024, a CRC that does not match, or an
// offset that is no multiple of 1012.
bool ReadFragmentHeader(const HidReport& report, FragmentHeader* header);

// Joins fragments by message id and offset. Damaged reports are skipped and
// change nothing; a fragment out of order (another id, or an offset other
// than the bytes joined so far) abandons the datagram and is dropped with it;
// a continuation while idle is ignored.
class DatagramAssembler {
 public:
  using Deliver = std::function<void(const uint8_t* data, size_t length)>;

  // Feeds one report; calls `deliver` with a completed datagram of at least
  // one byte.
  void Feed(const HidReport& report, const Deliver& deliver);
  void Reset();
  bool Assembling() const { return assembling_; }

 private:
  bool assembling_ = false;
  uint16_t messageId_ = 0;
  std::vector<uint8_t> joined_;
};

}  // namespace tq
