#pragma once
// Bytes in one block of memory from malloc, for contents written as they
// come: a stream's contents, a document encoded in memory. Unlike a
// std::vector it never zero-fills bytes only to have them written over, and
// it grows by realloc, which moves a large block's pages to a larger place
// instead of copying its bytes. The room doubles whenever a write runs short,
// so a long run of small writes costs a few moves. Room given back moves the
// contents to a smaller block and frees the larger one. Whatever needs memory
// returns false when it cannot be had and leaves the contents as they were.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // A contiguous range, so that it passes as a std::span<const uint8_t>.
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  // How many bytes fit before a write must move the contents.
  size_t capacity() const { return capacity_; }

  // Forgets the contents; the room stays.
  void Clear() { size_ = 0; }
  // Sets the room to `capacity` bytes, never below the size: grows it or
  // gives back what is beyond; with nothing held, 0 frees the block.
  bool SetCapacity(size_t capacity);
  // Room for at least `capacity` bytes; more room is kept.
  bool Reserve(size_t capacity);
  // Grows (the bytes added are zero) or cuts the contents.
  bool Resize(size_t size);
  // Writes the bytes at `offset`, growing the contents as far as they reach;
  // an offset past the end first fills the gap with zeros.
  bool Write(size_t offset, const void* bytes, size_t count);
  bool Append(const void* bytes, size_t count) { return Write(size_, bytes, count); }

 private:
  // Room for `needed` bytes: twice the room there was, or `needed` when that
  // is more or twice cannot be had.
  bool GrowFor(size_t needed);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tq
