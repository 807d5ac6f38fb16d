#include "core/objects/ByteBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tq {
namespace {

// The most one block may hold, as for any object.
constexpr size_t kLargest = PTRDIFF_MAX;

}  // namespace

ByteBuffer::~ByteBuffer() { std::free(data_); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool ByteBuffer::SetCapacity(size_t capacity) {
  capacity = std::max(capacity, size_);
  if (capacity == capacity_) return true;
  if (capacity > kLargest) return false;
  if (capacity == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return true;
  }
  // Room given back: the contents move to a block of the new size and the
  // larger block is freed, as a vector's would be. Cut in place by realloc
  // (for a large block, the kernel shortening its mapping), the allocator
  // would never see a large block freed and so would never learn to keep
  // blocks of that size on pages it has touched: every large block in the
  // process, ours and the host's, would come on fresh pages.
  auto* moved = static_cast<uint8_t*>(capacity < capacity_ ? std::malloc(capacity) : std::realloc(data_, capacity));
  if (!moved) return false;
  if (capacity < capacity_) {
    if (size_) std::memcpy(moved, data_, size_);
    std::free(data_);
  }
  data_ = moved;
  capacity_ = capacity;
  return true;
}

bool ByteBuffer::Reserve(size_t capacity) { return capacity <= capacity_ || SetCapacity(capacity); }

bool ByteBuffer::GrowFor(size_t needed) {
  if (needed <= capacity_) return true;
  const size_t doubled = capacity_ > kLargest / 2 ? kLargest : capacity_ * 2;
  return (doubled > needed && SetCapacity(doubled)) || SetCapacity(needed);
}

bool ByteBuffer::Resize(size_t size) {
  if (size > size_) {
    if (!GrowFor(size)) return false;
    std::memset(data_ + size_, 0, size - size_);
  }
  size_ = size;
  return true;
}

bool ByteBuffer::Write(size_t offset, const void* bytes, size_t count) {
  size_t end = 0;
  if (__builtin_add_overflow(offset, count, &end) || !GrowFor(end)) return false;
  if (offset > size_) std::memset(data_ + size_, 0, offset - size_);
  if (count) std::memcpy(data_ + offset, bytes, count);
  size_ = std::max(size_, end);
  return true;
}

}  // namespace tq
