// Stream exports: the common checks, then the record operations.
#include "core/ExportGate.h"
#include "core/objects/StreamIo.h"
#include "core/objects/StreamRecord.h"

using tq::Gate;

extern "C" {

TQAPI TqResult TqCreateStream(TqStream* stream) {
  if (TqResult r = Gate().Out(stream)) return r;
  return tq::Guarded([&] { return tq::CreateStreamRecord(stream); });
}

TQAPI TqResult TqCloneStream(TqStream source, TqStream* stream) {
  if (TqResult r = Gate().In(source).Out(stream)) return r;
  return tq::Guarded([&] { return tq::CloneStreamRecord(*source, stream); });
}

TQAPI TqResult TqDestroyStream(TqStream stream) {
  if (TqResult r = Gate().Handle(stream)) return r;
  return tq::Guarded([&] {
    tq::DeleteStreamRecord(stream);
    return TQ_OK;
  });
}

// A null view from StreamIoView is reported as TQ_E_NO_MEMORY, and *file then stays unset.
TQAPI TqResult TqGetIStreamOfStream(TqStream stream, FILE** file) {
  if (TqResult r = Gate().Handle(stream).Out(file)) return r;
  return tq::Guarded([&]() -> TqResult {
    FILE* view = tq::StreamIoView(stream);
    if (!view) return TQ_E_NO_MEMORY;
    *file = view;
    return TQ_OK;
  });
}

TQAPI TqResult TqSetStreamSize(TqStream stream, uint64_t size) {
  if (TqResult r = Gate().Handle(stream)) return r;
  return tq::Guarded([&] { return tq::SetStreamSize(stream, size); });
}

TQAPI TqResult TqGetStreamSize(TqStream stream, uint64_t* size) {
  if (TqResult r = Gate().Handle(stream).Out(size)) return r;
  return tq::Guarded([&] { return tq::QueryStreamSize(stream, size); });
}

TQAPI TqResult TqSetStreamPointer(TqStream stream, uint64_t position) {
  if (TqResult r = Gate().Handle(stream)) return r;
  return tq::Guarded([&] { return tq::SeekStream(stream, position); });
}

// Only a field is read here, so the position is copied straight out without going through Guarded.
TQAPI TqResult TqGetStreamPointer(TqStream stream, uint64_t* position) {
  if (TqResult r = Gate().Handle(stream).Out(position)) return r;
  *position = stream->position;
  return TQ_OK;
}

TQAPI TqResult TqWriteStream(TqStream stream, const void* data, uint32_t length, uint32_t* written) {
  // A zero-length write is refused as a bad argument, not treated as doing nothing.
  if (TqResult r = Gate().Handle(stream).In(data).Arg(length > 0)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (TqResult r = tq::WriteStream(stream, data, length)) return r;
    // Written is optional, and it is set to the full length only after WriteStream has succeeded,
    // so a failed write never reports a count.
    if (written) *written = length;
    return TQ_OK;
  });
}

TQAPI TqResult TqReadStream(TqStream stream, void* buffer, uint32_t length, uint32_t* read) {
  if (TqResult r = Gate().Handle(stream).In(buffer).Arg(length > 0)) return r;
  // The result is TQ_OK whatever count ReadStream returns, even 0, so *read is the only sign of
  // how many bytes arrived.
  return tq::Guarded([&]() -> TqResult {
    const size_t count = tq::ReadStream(stream, buffer, length);
    if (read) *read = static_cast<uint32_t>(count);
    return TQ_OK;
  });
}

}  // extern "C"
