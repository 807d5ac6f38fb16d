/*
 * Writes frame headers and reassembles messages into a reusable payload buffer. Feed takes header
 * bytes one at a time, StartPayload decodes the length and sizes the buffer, then payload bytes
 * are copied in by Feed or written directly through Room and Filled. A finished message stays
 * readable, with complete_ set, until the next Feed or Room calls EndMessage.
 */
#include "core/net/FrameParser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tq {
namespace {

// A payload buffer is reused while messages keep needing most of it, so a
// stream of large messages costs no allocation each; one far larger than
// the message in hand (and than this floor) is given back.
constexpr size_t kSmallCapacity = 64u << 10;

}  // namespace

void WriteFrameHeader(uint32_t length, uint8_t header[kFrameHeaderSize]) {
  header[0] = kFrameMagic;
  header[1] = kFrameMagic;
  // Big-endian: 0x00010203 gives 00 01 02 03 in bytes 2 to 5.
  for (int i = 0; i < 4; ++i) header[2 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

void FrameParser::EndMessage() {
  complete_ = false;
  collecting_ = false;
  length_ = 0;
}

FrameParser::Result FrameParser::StartPayload() {
  headerCount_ = 0;
  const uint32_t length = uint32_t{header_[2]} << 24 | uint32_t{header_[3]} << 16 | uint32_t{header_[4]} << 8 | header_[5];
  if (length == 0 || length > kMaxFramePayload) return Result::kBadLength;
  // Grows when too small; shrinks when capacity exceeds 64 KiB and the message needs under an
  // eighth: with 1 MiB, a 100 KiB message gets a new 100 KiB buffer, a 200 KiB one reuses it.
  if (length > capacity_ || (capacity_ > kSmallCapacity && length < capacity_ / 8)) {
    // The old buffer goes before the new one is allocated, so both are never held at once.
    payload_.reset();
    payload_.reset(new (std::nothrow) uint8_t[length]);
    // After a failed allocation capacity is 0, so the next message allocates again.
    capacity_ = payload_ ? length : 0;
    if (!payload_) return Result::kNoMemory;
  }
  length_ = length;
  filled_ = 0;
  collecting_ = true;
  return Result::kNeedMore;
}

FrameParser::Result FrameParser::Feed(std::span<const uint8_t>& bytes) {
  if (complete_) EndMessage();
  while (!bytes.empty()) {
    if (collecting_) {
      const size_t take = std::min(bytes.size(), length_ - filled_);
      std::memcpy(payload_.get() + filled_, bytes.data(), take);
      bytes = bytes.subspan(take);
      // Returns at once, leaving bytes of the next message in `bytes`.
      if (Filled(take) == Result::kMessage) return Result::kMessage;
      continue;
    }
    const uint8_t byte = bytes.front();
    bytes = bytes.subspan(1);
    // Only the two magic bytes are checked; the length bytes may hold any value.
    if (headerCount_ < 2 && byte != kFrameMagic) return Result::kBadMagic;
    header_[headerCount_++] = byte;
    if (headerCount_ == kFrameHeaderSize) {
      if (Result r = StartPayload(); r != Result::kNeedMore) return r;
    }
  }
  return Result::kNeedMore;
}

std::span<uint8_t> FrameParser::Room() {
  if (complete_) EndMessage();
  if (!collecting_) return {};
  return {payload_.get() + filled_, length_ - filled_};
}

FrameParser::Result FrameParser::Filled(size_t count) {
  filled_ += count;
  if (filled_ < length_) return Result::kNeedMore;
  complete_ = true;
  return Result::kMessage;
}

}  // namespace tq
