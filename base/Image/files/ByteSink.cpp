/*
 * Sinks into a vector or a ByteBuffer. A failed write stays failed and refuses every later one.
 */
#include "Image/files/ByteSink.h"

#include <cstdint>
#include <new>

namespace tq {

bool VectorSink::Write(const void* data, size_t size) {
  if (failed_) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  try {
    out_.insert(out_.end(), bytes, bytes + size);
  } catch (const std::exception&) {
    failed_ = true;
  }
  return !failed_;
}

void VectorSink::Expect(size_t size) {
  // A refused reservation is ignored; only a failed Write marks the sink.
  try {
    out_.reserve(out_.size() + size);
  } catch (const std::exception&) {
    // Growing as the bytes come will tell.
  }
}

bool BufferSink::Write(const void* data, size_t size) {
  failed_ = failed_ || !out_.Append(data, size);
  return !failed_;
}

void BufferSink::Expect(size_t size) {
  // Skips the reservation when the sum would overflow size_t.
  if (size <= SIZE_MAX - out_.size()) out_.Reserve(out_.size() + size);  // when refused, growing will tell
}

}  // namespace tq
