/*
 * Checks an incremental frame parser against a one-pass reading of the same bytes.
 * ReferenceMessages walks the stream one header at a time: two magic bytes, a big-endian 32-bit
 * length at offsets 2 to 5, then the payload. It stops quietly at a cut-off header or payload, and
 * reports broken on a wrong magic byte or on a length of zero or above the maximum. ParseFrames
 * takes the first input byte as a control byte and feeds the rest to one parser in pieces, through
 * Room/Filled or through Feed. It collects every message and stops at the first result that is
 * neither a message nor need-more.
 */
#include "FrameFuzzEntry.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/net/FrameParser.h"

namespace netfuzz {
namespace {

// Reads the stream the plain way: the messages it holds until the first
// broken header, and whether it broke.
std::vector<std::vector<uint8_t>> ReferenceMessages(std::span<const uint8_t> stream, bool* broken) {
  std::vector<std::vector<uint8_t>> messages;
  *broken = false;
  size_t at = 0;
  while (at < stream.size()) {
    // Magic is checked before the header-size test, on as many of the two bytes as are present. A
    // lone trailing byte that is not the magic counts as broken, while a short header with good
    // magic just ends the stream.
    for (size_t i = 0; i < 2 && at + i < stream.size(); ++i) {
      if (stream[at + i] != tq::kFrameMagic) {
        *broken = true;
        return messages;
      }
    }
    if (stream.size() - at < tq::kFrameHeaderSize) return messages;
    // Big-endian: the bytes 00 00 01 02 give a length of 258.
    const uint32_t length = uint32_t{stream[at + 2]} << 24 | uint32_t{stream[at + 3]} << 16 |
                            uint32_t{stream[at + 4]} << 8 | stream[at + 5];
    if (length == 0 || length > tq::kMaxFramePayload) {
      *broken = true;
      return messages;
    }
    at += tq::kFrameHeaderSize;
    // A payload cut short ends the list without marking the stream broken, the same as a short
    // header.
    if (stream.size() - at < length) return messages;
    messages.emplace_back(stream.begin() + at, stream.begin() + at + length);
    at += length;
  }
  return messages;
}

}  // namespace

bool ParseFrames(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  // The first byte chooses the piece sizes; the rest is the stream.
  const size_t piece = 1 + data[0] % 17;
  const bool direct = data[0] & 0x80;
  const std::span<const uint8_t> stream(data + 1, size - 1);
  bool referenceBroken = false;
  const auto expected = ReferenceMessages(stream, &referenceBroken);

  tq::FrameParser parser;
  std::vector<std::vector<uint8_t>> got;
  bool broken = false;
  size_t at = 0;
  while (at < stream.size() && !broken) {
    const std::span<uint8_t> room = parser.Room();
    tq::FrameParser::Result result;
    // The direct path is used only while the parser offers room. Otherwise this pass falls back to
    // Feed, so both paths can mix within one stream.
    if (direct && !room.empty()) {
      const size_t take = std::min({room.size(), piece, stream.size() - at});
      std::memcpy(room.data(), stream.data() + at, take);
      at += take;
      result = parser.Filled(take);
    } else {
      std::span<const uint8_t> bytes = stream.subspan(at, std::min(piece, stream.size() - at));
      result = parser.Feed(bytes);
      // at advances only by the part of the piece that is no longer in `bytes`, so whatever Feed
      // leaves in the span is offered again on the next pass.
      at += std::min(piece, stream.size() - at) - bytes.size();
    }
    if (result == tq::FrameParser::Result::kMessage) {
      const auto message = parser.Message();
      got.emplace_back(message.begin(), message.end());
    } else if (result != tq::FrameParser::Result::kNeedMore) {
      broken = true;
    }
  }
  // Both must hold: the same messages in the same order and the same broken flag. A stream ending
  // mid-frame counts as not broken on both sides.
  return got == expected && broken == referenceBroken;
}

}  // namespace netfuzz
