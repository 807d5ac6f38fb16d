#include "core/objects/StreamRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace tq {

TqResult CreateStreamRecord(TqStreamRec** out) {
  auto* record = new (std::nothrow) TqStreamRec{};
  if (!record) return TQ_E_NO_MEMORY;
  try {
    record->contents = std::make_shared<StreamContents>();
  } catch (const std::exception&) {
    delete record;
    return TQ_E_NO_MEMORY;
  }
  *out = record;
  return TQ_OK;
}

TqResult CloneStreamRecord(const TqStreamRec& source, TqStreamRec** out) {
  auto* record = new (std::nothrow) TqStreamRec{};
  if (!record) return TQ_E_NO_MEMORY;
  record->contents = source.contents;
  record->position = source.position;
  *out = record;
  return TQ_OK;
}

void DeleteStreamRecord(TqStreamRec* stream) {
  if (!stream) return;
  if (stream->io) std::fclose(stream->io);
  delete stream;
}

TqResult QueryStreamSize(const TqStreamRec* stream, uint64_t* size) {
  if (!stream || !size) return TQ_E_BAD_ARGUMENT;
  *size = stream->contents->bytes.size();
  return TQ_OK;
}

TqResult SeekStream(TqStreamRec* stream, uint64_t position) {
  if (!stream || position > stream->contents->bytes.size()) return TQ_E_BAD_ARGUMENT;
  stream->position = position;
  return TQ_OK;
}

TqResult SetStreamSize(TqStreamRec* stream, uint64_t size) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  if (size > SIZE_MAX) return TQ_E_NO_MEMORY;
  return stream->contents->bytes.Resize(static_cast<size_t>(size)) ? TQ_OK : TQ_E_NO_MEMORY;
}

TqResult SetStreamCapacity(TqStreamRec* stream, uint64_t capacity) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  if (capacity > SIZE_MAX) return TQ_E_NO_MEMORY;
  return stream->contents->bytes.SetCapacity(static_cast<size_t>(capacity)) ? TQ_OK : TQ_E_NO_MEMORY;
}

uint64_t StreamCapacity(const TqStreamRec& stream) { return stream.contents->bytes.capacity(); }

TqResult WriteStream(TqStreamRec* stream, const void* data, size_t size) {
  if (!stream || (!data && size)) return TQ_E_BAD_ARGUMENT;
  // A position past the end (the stream was cut below it) is reached with
  // zeros, as when the stream is grown.
  if (stream->position > SIZE_MAX || !stream->contents->bytes.Write(static_cast<size_t>(stream->position), data, size))
    return TQ_E_NO_MEMORY;
  stream->position += size;
  return TQ_OK;
}

size_t ReadStream(TqStreamRec* stream, void* buffer, size_t size) {
  if (!stream || !buffer) return 0;
  const ByteBuffer& bytes = stream->contents->bytes;
  // A stream cut below its position reads nothing until it is sought back.
  if (stream->position >= bytes.size()) return 0;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, bytes.size() - stream->position));
  std::memcpy(buffer, bytes.data() + stream->position, count);
  stream->position += count;
  return count;
}

std::span<const uint8_t> StreamBytes(const TqStreamRec& stream) { return stream.contents->bytes; }

TqResult ReplaceStreamContents(TqStreamRec* stream, std::span<const uint8_t> bytes) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  ByteBuffer& contents = stream->contents->bytes;
  contents.Clear();
  stream->position = 0;
  if (!contents.Write(0, bytes.data(), bytes.size())) return TQ_E_NO_MEMORY;
  stream->position = contents.size();
  return TQ_OK;
}

StreamFill StartStreamFill(TqStreamRec& stream, size_t expected) {
  ByteBuffer& bytes = stream.contents->bytes;
  stream.position = 0;
  bytes.Clear();  // the size only: the room stays
  const size_t room = bytes.capacity();
  // A stream written again (a caller saving frame after frame into one)
  // keeps the room it has, already touched, and grows only if the new
  // contents outgrow it; moving to a block for `expected` bytes at every
  // fill would touch its pages afresh each time.
  if (room >= kStreamRoomKept) return StreamFill{bytes, room};
  bytes.Reserve(expected);  // when refused, growing as the bytes come will tell
  return StreamFill{bytes, room};
}

TqResult FinishStreamFill(TqStreamRec& stream, const StreamFill& fill, TqResult result) {
  ByteBuffer& bytes = fill.bytes;
  if (result != TQ_OK) bytes.Clear();
  // More than half the room unused and more than was there before: the
  // room is cut to their size (or to the room they had); when it cannot
  // be, the larger block stays.
  const size_t keep = std::max(bytes.size(), fill.roomBefore);
  if (bytes.capacity() > keep && bytes.capacity() - bytes.size() > bytes.size()) bytes.SetCapacity(keep);
  stream.position = bytes.size();
  return result;
}

}  // namespace tq
