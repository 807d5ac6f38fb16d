#pragma once
// Pieces shared by the fake ID reader libraries: a call log the tests read,
// a scripted card, and a BMP writer for the decoded photo. Header-only, so
// each fake library has its own copy and its own state.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C"

namespace fake {

// One line per call, in call order.
class CallLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mutex_);
    text_ += line;
    text_ += '\n';
  }
  // A copy valid until the next Text() call of the same thread's caller.
  const char* Text() {
    std::lock_guard lock(mutex_);
    snapshot_ = text_;
    return snapshot_.c_str();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }

 private:
  std::mutex mutex_;
  std::string text_;
  std::string snapshot_;
};

inline std::string Hex(const void* data, size_t size) {
  std::string text;
  const auto* bytes = static_cast<const uint8_t*>(data);
  char part[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
    text += part;
  }
  return text;
}

// Copies up to `limit` bytes of a block to a vendor buffer.
inline void CopyOut(void* target, const std::vector<uint8_t>& block, size_t limit) {
  if (!block.empty()) std::memcpy(target, block.data(), std::min(block.size(), limit));
}

// A card lying on a reader.
struct Card {
  bool present = false;
  uint8_t text[256] = {};
  std::vector<uint8_t> photo;
  std::vector<uint8_t> fingerprints;

  void Place(const unsigned char* textBlock, const unsigned char* photoBlock, unsigned photoLength,
             const unsigned char* fingerprintBlock, unsigned fingerprintLength) {
    present = true;
    std::memcpy(text, textBlock, sizeof text);
    photo.assign(photoBlock, photoBlock + photoLength);
    fingerprints.assign(fingerprintBlock ? fingerprintBlock : photoBlock,
                        (fingerprintBlock ? fingerprintBlock : photoBlock) + (fingerprintBlock ? fingerprintLength : 0));
  }
};

// The photo as the decoders of the fakes make it: 102 x 126 pixels of the
// colour in the photo block's first three bytes (blue, green, red).
constexpr int kPhotoWidth = 102, kPhotoHeight = 126;

inline bool WriteBmp(const std::string& path, const uint8_t* photo, size_t photoLength) {
  const uint8_t blue = photoLength > 0 ? photo[0] : 0, green = photoLength > 1 ? photo[1] : 0,
                red = photoLength > 2 ? photo[2] : 0;
  const uint32_t stride = (kPhotoWidth * 3 + 3) & ~3u, imageBytes = stride * kPhotoHeight;
  uint8_t header[54] = {'B', 'M'};
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(header + at, &v, 4); };
  put32(2, 54 + imageBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, kPhotoWidth);
  put32(22, kPhotoHeight);
  header[26] = 1;
  header[28] = 24;
  put32(34, imageBytes);
  std::vector<uint8_t> pixels(imageBytes, 0);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      uint8_t* p = pixels.data() + y * stride + x * 3;
      p[0] = blue, p[1] = green, p[2] = red;
    }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                  std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  return std::fclose(file) == 0 && ok;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  return bytes;
}

inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace fake
