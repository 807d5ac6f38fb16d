#pragma once
// A picture file read in pieces, so that decoding a file need not hold the
// whole encoded file beside the picture: its first bytes are kept (enough to
// tell the format and read a header), the rest is read where a decoder asks.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/ImageRecord.h"

namespace tq {

class PictureFileReader {
 public:
  PictureFileReader() = default;
  ~PictureFileReader();
  PictureFileReader(const PictureFileReader&) = delete;
  PictureFileReader& operator=(const PictureFileReader&) = delete;

  // Only regular files of 1 byte to 2 GiB are pictures: anything else
  // (missing, unreadable, empty, a folder, a pipe or a device, which would
  // block or never end) gives 5; 7 memory. Reads the first bytes.
  TqResult Open(const std::string& path);

  uint64_t Size() const { return size_; }
  // The first bytes of the file: 64 KiB, or the whole file when smaller.
  std::span<const uint8_t> Head() const { return head_; }
  // Makes Head() at least `count` bytes long, or the whole file when that
  // is shorter. False when the file could not be read.
  bool ExtendHead(uint64_t count);

  // Reads `size` bytes from `offset` into `to`; the count read, less only at
  // the end of the file or when it could not be read (also when it shrank).
  size_t ReadAt(uint64_t offset, uint8_t* to, size_t size);
  // The whole file; 5 when it could not be read whole, 7 memory.
  TqResult ReadAll(std::vector<uint8_t>& bytes);

 private:
  size_t ReadFromFile(uint64_t offset, uint8_t* to, size_t size);

  int fd_ = -1;
  uint64_t size_ = 0;
  std::vector<uint8_t> head_;
};

}  // namespace tq
