/*
 * Builds the fixed 1025-byte reports that carry a datagram and checks and joins received ones. The
 * CRC table is computed at compile time, and Put16, Get16 and Get32 read and write the big-endian
 * header fields. BuildFragmentReport and ReadFragmentHeader mirror each other: the CRC is taken
 * over the same bytes while the CRC field is zero. DatagramAssembler keeps its idle-or-assembling
 * state, the expected message id and the joined bytes across Feed calls; Reset returns it to idle
 * and frees the buffer.
 */
#include "identity/hid/DatagramFrames.h"

#include <algorithm>
#include <cstring>

namespace tq {
namespace {

// Each entry is byte i shifted eight times through the reflected polynomial 0xA001, so the CRC
// loop below handles a whole byte per table lookup.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
uint32_t Get32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

uint16_t ComputeDatagramCrc(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  // The low byte of the running CRC, XORed with the data byte, picks the entry; the high byte
  // shifts down to meet it.
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

// `offset` must not exceed the datagram size. For example, a 2500-byte datagram goes out at
// offsets 0, 1012 and 2024. The last chunk is 476 bytes, so its length field is 488 and its flag
// is 1. The report starts zeroed, so the CRC at bytes 7-8 is taken while that field is still 0.
HidReport BuildFragmentReport(uint16_t messageId, std::span<const uint8_t> datagram, size_t offset) {
  HidReport report{};
  const size_t remaining = datagram.size() - offset;
  const size_t chunk = std::min(remaining, kFragmentPayloadBytes);
  Put16(&report[1], messageId);
  Put16(&report[3], remaining <= kFragmentPayloadBytes ? 1 : 0);
  Put16(&report[5], static_cast<uint16_t>(chunk + kFragmentHeaderBytes));
  // The offset is split into a high half at bytes 9-10 and a low half at bytes 11-12; Get32 reads
  // them back as one value.
  const auto offset32 = static_cast<uint32_t>(offset);
  Put16(&report[9], static_cast<uint16_t>(offset32 >> 16));
  Put16(&report[11], static_cast<uint16_t>(offset32));
  if (chunk > 0) std::memcpy(&report[13], datagram.data() + offset, chunk);
  Put16(&report[7], ComputeDatagramCrc(&report[1], chunk + kFragmentHeaderBytes));
  return report;
}

bool ReadFragmentHeader(const HidReport& report, FragmentHeader* header) {
  header->messageId = Get16(&report[1]);
  header->last = (Get16(&report[3]) & 1) != 0;
  header->length = Get16(&report[5]);
  header->offset = Get32(&report[9]);
  if (header->length < kFragmentHeaderBytes || header->length > kFragmentHeaderBytes + kFragmentPayloadBytes)
    return false;
  // The CRC is checked on a copy with bytes 7-8 cleared, matching how the sender computed it.
  HidReport zeroed = report;
  zeroed[7] = zeroed[8] = 0;
  return ComputeDatagramCrc(&zeroed[1], header->length) == Get16(&report[7]) &&
         header->offset % kFragmentPayloadBytes == 0;
}

void DatagramAssembler::Reset() {
  assembling_ = false;
  messageId_ = 0;
  joined_.clear();
  joined_.shrink_to_fit();
}

void DatagramAssembler::Feed(const HidReport& report, const Deliver& deliver) {
  FragmentHeader header;
  if (!ReadFragmentHeader(report, &header)) return;
  // The length check above bounds this to 0..1012, so the copy below stays inside the report.
  const size_t payload = header.length - kFragmentHeaderBytes;
  if (!assembling_) {
    // A fragment that does not start a datagram is ignored while idle.
    if (header.offset != 0) return;
    assembling_ = true;
    messageId_ = header.messageId;
  } else if (header.messageId != messageId_ || header.offset != joined_.size()) {
    Reset();
    return;
  }
  // A sender that goes past kMaxDatagramBytes loses the whole datagram rather than growing the
  // buffer further.
  if (joined_.size() + payload > kMaxDatagramBytes) {
    Reset();
    return;
  }
  joined_.insert(joined_.end(), report.begin() + 13, report.begin() + 13 + static_cast<std::ptrdiff_t>(payload));
  if (!header.last) return;
  // A datagram whose joined bytes are empty (a lone last fragment with no payload) is dropped
  // without a delivery.
  if (!joined_.empty()) {
    // Delivered from a copy owned here, so a listener may do anything with
    // the assembler meanwhile.
    const std::vector<uint8_t> datagram = std::move(joined_);
    Reset();
    deliver(datagram.data(), datagram.size());
    return;
  }
  Reset();
}

}  // namespace tq
