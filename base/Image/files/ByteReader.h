/*
 * Reads little-endian integers from a span, keeping one offset and a failure flag that stays set.
 * Any read or seek past the end sets the flag. A failed read returns 0 and still moves the offset
 * forward, so a parser can read a whole header and test Ok() once at the end.
 */
#pragma once
// Bounds-checked little- and big-endian reads from encoded data: a read past
// the end gives 0 and marks the reader as failed, so parsers check once.
#include <cstdint>
#include <span>

namespace tq {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data, size_t offset = 0) : data_(data), offset_(offset) {}

  bool Ok() const { return ok_; }
  size_t Offset() const { return offset_; }
  void Seek(size_t offset) {
    if (offset > data_.size()) ok_ = false;
    offset_ = offset;
  }
  void Skip(size_t count) { Seek(offset_ + count); }
  // Checks the offset against the size first, so an offset already past the end gives false
  // instead of wrapping the subtraction.
  bool Has(size_t count) const { return offset_ <= data_.size() && data_.size() - offset_ >= count; }

  uint8_t U8() { return Has(1) ? data_[offset_++] : Fail<uint8_t>(1); }
  uint16_t U16() {
    if (!Has(2)) return Fail<uint16_t>(2);
    const uint16_t value = static_cast<uint16_t>(data_[offset_] | data_[offset_ + 1] << 8);
    offset_ += 2;
    return value;
  }
  uint32_t U32() {
    if (!Has(4)) return Fail<uint32_t>(4);
    const uint32_t value = uint32_t{data_[offset_]} | uint32_t{data_[offset_ + 1]} << 8 |
                           uint32_t{data_[offset_ + 2]} << 16 | uint32_t{data_[offset_ + 3]} << 24;
    offset_ += 4;
    return value;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int16_t I16() { return static_cast<int16_t>(U16()); }

 private:
  template <typename T>
  T Fail(size_t count) {
    ok_ = false;
    offset_ += count;
    return T{};
  }
  std::span<const uint8_t> data_;
  size_t offset_;
  bool ok_ = true;
};

}  // namespace tq
