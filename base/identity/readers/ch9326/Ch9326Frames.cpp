/*
 * Builds the module's 10-byte command frames and checks short replies. ReadReplyGatherer collects
 * the read reply's chunks into a 2400-byte buffer. Blocks then checks the status byte at offset 14
 * and cuts out the text, the photo and, when marked, the fingerprints at fixed offsets from 21 on.
 */
#include "identity/readers/ch9326/Ch9326Frames.h"

#include <algorithm>
#include <cstring>

#include "core/codec/Base64.h"

namespace tq {
namespace {

constexpr size_t kStatusOffset = 14;
constexpr uint8_t kReadSuccess = 0x90;
constexpr size_t kFingerprintMarkOffset = 19;
constexpr size_t kTextOffset = 21;
// The blocks lie back to back after the text; the static_assert keeps the fingerprint block inside
// the gatherer.
constexpr size_t kPhotoOffset = kTextOffset + kCardTextBytes;
constexpr size_t kFingerprintOffset = kPhotoOffset + kCardPhotoBytes;
constexpr size_t kShortestReply = 31;
static_assert(kFingerprintOffset + kCardFingerprintBytes <= ReadReplyGatherer::kCapacity);

}  // namespace

SamFrame SamCommandFrame(uint8_t command, uint8_t parameter) {
  SamFrame frame = {0xAA, 0xAA, 0xAA, 0x96, 0x69, 0x00, 0x03, command, parameter, 0};
  // The checksum XORs bytes 5 to 8. For example, command 0x12 with parameter 0xFF gives
  // 0x00^0x03^0x12^0xFF = 0xEE.
  for (size_t i = 5; i < 9; ++i) frame[9] ^= frame[i];
  return frame;
}

bool SamReplyOk(std::span<const uint8_t, kBridgeChunkBytes> reply, uint32_t length, uint8_t expectedStatus) {
  return length != 0 && reply[9] == expectedStatus;
}

std::string SamIdText(std::span<const uint8_t, kBridgeChunkBytes> reply) { return EncodeBase64(reply.subspan(11, 16)); }

bool ReadReplyGatherer::Append(std::span<const uint8_t> chunk) {
  // Takes only what still fits; for example, with 2390 bytes held, a 32-byte chunk adds 10.
  const size_t take = std::min(chunk.size(), kCapacity - size_);
  std::copy_n(chunk.begin(), take, bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += take;
  // Decided by the chunk's own size, not by how much of it was kept.
  return chunk.size() >= kShortestReply;
}

bool ReadReplyGatherer::Blocks(CardBlocks* blocks) const {
  if (size_ < kShortestReply || bytes_[kStatusOffset] != kReadSuccess) return false;
  // Parts of the reply that did not arrive read as zeros.
  std::memcpy(blocks->text, bytes_.data() + kTextOffset, kCardTextBytes);
  blocks->textLength = kCardTextBytes;
  std::memcpy(blocks->photo, bytes_.data() + kPhotoOffset, kCardPhotoBytes);
  blocks->photoLength = kCardPhotoBytes;
  blocks->fingerprintLength = 0;
  // Fingerprints are copied only when bytes 19 and 20 are 04 00; otherwise fingerprintLength stays
  // 0.
  if (bytes_[kFingerprintMarkOffset] == 0x04 && bytes_[kFingerprintMarkOffset + 1] == 0x00) {
    std::memcpy(blocks->fingerprints, bytes_.data() + kFingerprintOffset, kCardFingerprintBytes);
    blocks->fingerprintLength = kCardFingerprintBytes;
  }
  return true;
}

}  // namespace tq
