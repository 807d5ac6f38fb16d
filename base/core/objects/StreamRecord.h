#pragma once
// The record behind TqStream: growable in-memory contents shared by a stream
// and its clones, and a seek position of each stream's own. The operations
// here are what the image file, PDF page and network code use to measure,
// rewind, fill and read streams without the exports' common checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "TqBase.h"
#include "core/objects/ByteBuffer.h"

namespace tq {
struct StreamContents {
  ByteBuffer bytes;
};
}  // namespace tq

struct TqStreamRec {
  std::shared_ptr<tq::StreamContents> contents;
  uint64_t position = 0;
  FILE* io = nullptr;  // the stdio view handed out by TqGetIStreamOfStream, made on first request
};

namespace tq {

// A new empty stream (size 0, position 0). 7 when memory cannot be had.
TqResult CreateStreamRecord(TqStreamRec** out);
// A second stream on the same contents, starting at the source's position.
TqResult CloneStreamRecord(const TqStreamRec& source, TqStreamRec** out);
// Frees the record; the contents go with the last stream on them.
void DeleteStreamRecord(TqStreamRec* stream);

// Size of the contents; the position is not changed. 3: null output.
TqResult QueryStreamSize(const TqStreamRec* stream, uint64_t* size);
// Moves the position; a position equal to the size is allowed. 3: beyond the end.
TqResult SeekStream(TqStreamRec* stream, uint64_t position);
// Grows (zero-filled) or cuts the contents; the position stays. 7: refused.
TqResult SetStreamSize(TqStreamRec* stream, uint64_t size);
// Sets the room the contents have before a write must move them (never
// below their size), so a writer that knows how far it may grow can grow in
// steps of its own; 0 gives back all the room an emptied stream held.
// 7: refused (the contents stay as they were).
TqResult SetStreamCapacity(TqStreamRec* stream, uint64_t capacity);
// The room the contents have.
uint64_t StreamCapacity(const TqStreamRec& stream);
// Writes at the position, growing as needed, and advances it. 7: refused
// (nothing written then).
TqResult WriteStream(TqStreamRec* stream, const void* data, size_t size);
// Reads up to `size` bytes from the position and advances it; returns the
// count (0 at or beyond the end).
size_t ReadStream(TqStreamRec* stream, void* buffer, size_t size);

// The whole contents, for decoders that read from memory. Valid until the
// stream or a clone is next written or resized.
std::span<const uint8_t> StreamBytes(const TqStreamRec& stream);
// Empties the stream and writes `bytes` from offset 0; the position ends
// after them. 7: refused (the stream is then empty).
TqResult ReplaceStreamContents(TqStreamRec* stream, std::span<const uint8_t> bytes);

// For a writer that makes the new contents in place (an encoder), so that no
// second buffer is grown and then copied: StartStreamFill empties the stream
// (size and position 0). A stream with room of kStreamRoomKept or more keeps
// it and the writer fills it, growing it only when it runs short; one with
// less gets room for `expected` bytes at once, so that the contents are not
// moved each time they outgrow their room (on a virtual machine every move
// onto pages not touched before is dear). The writer appends to `bytes`;
// FinishStreamFill then keeps them with the position after them on TQ_OK, or
// empties the stream and returns the failure. Room beyond what was written
// is given back down to the room the contents had before when more than half
// of it is unused, so a stream's room stays within twice the most it held.
inline constexpr size_t kStreamRoomKept = size_t{64} << 10;
struct StreamFill {
  ByteBuffer& bytes;
  size_t roomBefore;
};
StreamFill StartStreamFill(TqStreamRec& stream, size_t expected);
TqResult FinishStreamFill(TqStreamRec& stream, const StreamFill& fill, TqResult result);

}  // namespace tq
