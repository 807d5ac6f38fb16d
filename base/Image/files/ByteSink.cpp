#include "Image/files/ByteSink.h"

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
  try {
    out_.reserve(out_.size() + size);
  } catch (const std::exception&) {
    // Growing as the bytes come will tell.
  }
}

}  // namespace tq
