#pragma once
// The frames the CH9326 family exchanges with the ID card module behind the
// bridge, and the taking apart of its replies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "identity/CardBlocks.h"

namespace tq {

using SamFrame = std::array<uint8_t, 10>;

// AA AA AA 96 69, the length 00 03, command, parameter and the XOR of the
// length, command and parameter bytes.
SamFrame SamCommandFrame(uint8_t command, uint8_t parameter);

// A short exchange: the frame sent and the status its reply must carry in
// byte 9.
struct SamExchange {
  uint8_t command;
  uint8_t parameter;
  uint8_t expectedStatus;
};
inline constexpr SamExchange kSamIdExchange{0x12, 0xFF, 0x90};
inline constexpr SamExchange kFindCardExchange{0x20, 0x01, 0x9F};
inline constexpr SamExchange kSelectCardExchange{0x20, 0x02, 0x90};

// Bytes of a reply chunk the bridge hands over at most.
inline constexpr size_t kBridgeChunkBytes = 32;
// Whether a short exchange's reply (`length` bytes received) carries the
// expected status.
bool SamReplyOk(std::span<const uint8_t, kBridgeChunkBytes> reply, uint32_t length, uint8_t expectedStatus);
// The module's identity in a good identity reply: bytes 11 to 26, Base64.
std::string SamIdText(std::span<const uint8_t, kBridgeChunkBytes> reply);

// The card read request, sent as it stands.
inline constexpr std::array<uint8_t, 19> kReadRequest = {0x02, 0x02, 0x0C, 0x00, 0x06, 0x03, 0xAA,
                                                         0xAA, 0xAA, 0x96, 0x69, 0x00, 0x03, 0x30,
                                                         0x10, 0x23, 0x39, 0x21, 0x55};

// Gathers the chunks of the read reply, up to 2400 bytes.
class ReadReplyGatherer {
 public:
  static constexpr size_t kCapacity = 2400;
  // Appends a chunk (what does not fit is dropped). True while more chunks
  // follow: a chunk of 31 bytes or more means the reply goes on.
  bool Append(std::span<const uint8_t> chunk);
  // The blocks of a reply whose status is success; false for a reply of 30
  // bytes or fewer or another status.
  bool Blocks(CardBlocks* blocks) const;

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t size_ = 0;
};

}  // namespace tq
