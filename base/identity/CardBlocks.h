#pragma once
// The raw data a reader takes from one card: the text block, the compressed
// face photo and, when the card carries them, the fingerprint records.
#include <cstdint>

namespace tq {

inline constexpr uint32_t kCardTextBytes = 256;
inline constexpr uint32_t kCardPhotoBytes = 1024;
inline constexpr uint32_t kCardFingerprintBytes = 1024;

struct CardBlocks {
  uint8_t text[kCardTextBytes] = {};
  uint8_t photo[kCardPhotoBytes] = {};
  uint8_t fingerprints[kCardFingerprintBytes] = {};
  uint32_t textLength = 0;
  uint32_t photoLength = 0;
  uint32_t fingerprintLength = 0;
};

}  // namespace tq
