#pragma once
// Where an encoder's bytes go, in order: bytes in memory, or a file
// being written, so that a save streams to disk without holding the whole
// encoded picture. Once a write failed the sink refuses the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/ImageRecord.h"
#include "core/objects/ByteBuffer.h"
#include "platform/AtomicFile.h"

namespace tq {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be taken.
  virtual bool Write(const void* data, size_t size) = 0;
  // The encoder's result once a write failed: 7 memory, 15 writing.
  virtual TqResult Failure() const = 0;
  // How many bytes are coming, when the encoder knows.
  virtual void Expect(size_t) {}
  // The bytes taken so far, for an encoder that goes back over what it
  // wrote (TIFF) to write into at any offset; null when the sink takes
  // bytes only in order.
  virtual ByteBuffer* Bytes() { return nullptr; }
};

// Emptied at the start; grows with what is written.
class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& out) : out_(out) { out_.clear(); }
  bool Write(const void* data, size_t size) override;
  TqResult Failure() const override { return TQ_E_NO_MEMORY; }
  void Expect(size_t size) override;

 private:
  std::vector<uint8_t>& out_;
  bool failed_ = false;
};

// The same into a ByteBuffer (a stream's contents): emptied at the start,
// the room it had kept.
class BufferSink final : public ByteSink {
 public:
  explicit BufferSink(ByteBuffer& out) : out_(out) { out_.Clear(); }
  bool Write(const void* data, size_t size) override;
  TqResult Failure() const override { return TQ_E_NO_MEMORY; }
  void Expect(size_t size) override;
  ByteBuffer* Bytes() override { return &out_; }

 private:
  ByteBuffer& out_;
  bool failed_ = false;
};

// Into an open AtomicFile; the caller commits it.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::AtomicFile& file) : file_(file) {}
  bool Write(const void* data, size_t size) override { return file_.Write(data, size); }
  TqResult Failure() const override { return TQ_E_IO; }

 private:
  platform::AtomicFile& file_;
};

}  // namespace tq
