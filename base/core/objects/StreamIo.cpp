// The stdio view of a stream (TqGetIStreamOfStream): a FILE* whose reads,
// writes and seeks act on the stream record itself, unbuffered, so the view
// and the stream exports always agree on contents and position.
#include <cstdio>
#include <sys/types.h>

#include "core/objects/StreamIo.h"

namespace tq {
namespace {

ssize_t IoRead(void* cookie, char* buffer, size_t size) {
  return static_cast<ssize_t>(ReadStream(static_cast<TqStreamRec*>(cookie), buffer, size));
}

ssize_t IoWrite(void* cookie, const char* buffer, size_t size) {
  // stdio treats a short count as an error, which is what a refused write is.
  return WriteStream(static_cast<TqStreamRec*>(cookie), buffer, size) == TQ_OK ? static_cast<ssize_t>(size) : 0;
}

int IoSeek(void* cookie, off64_t* offset, int whence) {
  auto* stream = static_cast<TqStreamRec*>(cookie);
  uint64_t size = 0;
  QueryStreamSize(stream, &size);
  const int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(stream->position)
                                            : static_cast<int64_t>(size);
  int64_t target = 0;
  // An offset that would pass the 64-bit range is refused like one before the start.
  if (__builtin_add_overflow(base, *offset, &target) || target < 0 ||
      SeekStream(stream, static_cast<uint64_t>(target)) != TQ_OK)
    return -1;
  *offset = target;
  return 0;
}

int IoClose(void*) { return 0; }  // the record belongs to the stream export, not to the view

}  // namespace

FILE* StreamIoView(TqStreamRec* stream) {
  if (!stream) return nullptr;
  if (!stream->io) {
    stream->io = fopencookie(stream, "r+", cookie_io_functions_t{IoRead, IoWrite, IoSeek, IoClose});
    if (stream->io) setvbuf(stream->io, nullptr, _IONBF, 0);
  }
  return stream->io;
}

}  // namespace tq
