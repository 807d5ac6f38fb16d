#include "core/objects/StreamRecord.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tq {
namespace {

// Resizes without letting an allocation failure escape as an exception.
bool Resize(std::vector<uint8_t>& bytes, uint64_t size) {
  if (size > bytes.max_size()) return false;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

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
  return Resize(stream->contents->bytes, size) ? TQ_OK : TQ_E_NO_MEMORY;
}

TqResult SetStreamCapacity(TqStreamRec* stream, uint64_t capacity) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  std::vector<uint8_t>& bytes = stream->contents->bytes;
  capacity = std::max<uint64_t>(capacity, bytes.size());
  if (capacity > bytes.max_size()) return TQ_E_NO_MEMORY;
  if (capacity == bytes.capacity()) return TQ_OK;
  try {
    std::vector<uint8_t> moved;
    moved.reserve(static_cast<size_t>(capacity));
    moved.assign(bytes.begin(), bytes.end());
    bytes.swap(moved);
  } catch (const std::exception&) {
    return TQ_E_NO_MEMORY;
  }
  return TQ_OK;
}

TqResult WriteStream(TqStreamRec* stream, const void* data, size_t size) {
  if (!stream || (!data && size)) return TQ_E_BAD_ARGUMENT;
  std::vector<uint8_t>& bytes = stream->contents->bytes;
  const uint64_t end = stream->position + size;
  if (end < stream->position) return TQ_E_NO_MEMORY;
  if (end > bytes.size() && !Resize(bytes, end)) return TQ_E_NO_MEMORY;
  if (size) std::memcpy(bytes.data() + stream->position, data, size);
  stream->position = end;
  return TQ_OK;
}

size_t ReadStream(TqStreamRec* stream, void* buffer, size_t size) {
  if (!stream || !buffer) return 0;
  const std::vector<uint8_t>& bytes = stream->contents->bytes;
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
  std::vector<uint8_t>& contents = stream->contents->bytes;
  stream->position = 0;
  try {
    contents.assign(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    contents.clear();
    return TQ_E_NO_MEMORY;
  }
  stream->position = contents.size();
  return TQ_OK;
}

StreamFill StartStreamFill(TqStreamRec& stream, size_t expected) {
  std::vector<uint8_t>& bytes = stream.contents->bytes;
  stream.position = 0;
  bytes.clear();  // the size only: the room stays
  const size_t room = bytes.capacity();
  // A stream written again (a caller saving frame after frame into one)
  // keeps the room it has, already touched, and grows only if the new
  // contents outgrow it; moving to a block for `expected` bytes at every
  // fill would touch its pages afresh each time.
  if (room >= kStreamRoomKept) return StreamFill{bytes, room};
  try {
    bytes.reserve(expected);
  } catch (const std::exception&) {
    // Growing as the bytes come will tell.
  }
  return StreamFill{bytes, room};
}

TqResult FinishStreamFill(TqStreamRec& stream, const StreamFill& fill, TqResult result) {
  std::vector<uint8_t>& bytes = fill.bytes;
  if (result != TQ_OK) bytes.clear();
  // More than half the room unused and more than was there before: the
  // contents move to a block of their size (or of the room they had).
  const size_t keep = std::max(bytes.size(), fill.roomBefore);
  if (bytes.capacity() > keep && bytes.capacity() - bytes.size() > bytes.size()) {
    try {
      std::vector<uint8_t> fitted;
      fitted.reserve(keep);
      fitted.assign(bytes.begin(), bytes.end());
      bytes.swap(fitted);
    } catch (const std::exception&) {
      // The larger block stays.
    }
  }
  stream.position = bytes.size();
  return result;
}

}  // namespace tq
