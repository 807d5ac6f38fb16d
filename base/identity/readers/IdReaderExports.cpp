// ID reader exports: the common checks, then the manager or reader
// operation.
#include <cwchar>

#include "core/ExportGate.h"
#include "identity/readers/IdReader.h"
#include "identity/readers/IdReaderManager.h"

using tq::Gate;
using tq::Guarded;

namespace {

// The name with its terminator. The assertion ties TQ_IDREADER_NAME_CHARS to this literal, so a
// mismatch fails the build.
constexpr wchar_t kReaderName[] = L"TqIdDevice";
static_assert(sizeof kReaderName / sizeof(wchar_t) == TQ_IDREADER_NAME_CHARS);

// The owning thread of a handle that may be null (the gate tests the handle
// first, but its arguments are all worked out before).
template <typename Handle>
QThread* Owner(Handle* handle) {
  // A null handle gives no owner, so the Thread argument can be worked out before Handle rejects
  // the handle.
  return handle ? handle->OwnerThread() : nullptr;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateIdReaderMgr(DevicePresenceCallback callback, void* user, TqIdReaderMgr* manager) {
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&] { return tq::CreateIdReaderManager(callback, user, manager); });
}

TQAPI TqResult TqDestroyIdReaderMgr(TqIdReaderMgr manager) {
  if (TqResult r = Gate().Handle(manager).Thread(Owner(manager))) return r;
  return Guarded([&]() -> TqResult {
    // A failing Close, such as one from the wrong thread, is returned and the manager is not
    // deleted.
    if (TqResult r = manager->Close()) return r;
    delete manager;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetIdReaderCount(TqIdReaderMgr manager, int32_t* count) {
  if (TqResult r = Gate().Handle(manager).Out(count)) return r;
  return Guarded([&] { return manager->GetCount(count); });
}

TQAPI TqResult TqCreateIdReader(TqIdReaderMgr manager, int32_t index, TqIdReader* reader) {
  if (TqResult r = Gate().Handle(manager).Out(reader)) return r;
  // The range of `index` is checked by CreateReader, not here.
  return Guarded([&] { return manager->CreateReader(index, reader); });
}

TQAPI TqResult TqDestroyIdReader(TqIdReader reader) {
  if (TqResult r = Gate().Handle(reader).Thread(Owner(reader))) return r;
  return Guarded([&]() -> TqResult {
    // As with the manager, the reader is deleted only after Close succeeded, which has stopped the
    // loop and left the manager.
    if (TqResult r = reader->Close()) return r;
    delete reader;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetIdReaderIndex(TqIdReader reader, int32_t* index) {
  if (TqResult r = Gate().Handle(reader).Out(index)) return r;
  return Guarded([&]() -> TqResult {
    *index = reader->Index();
    return TQ_OK;
  });
}

TQAPI TqResult TqGetIdReaderName(TqIdReader reader, wchar_t* buffer, int32_t* length) {
  if (TqResult r = Gate().Handle(reader).Out(buffer)) return r;
  return Guarded([&]() -> TqResult {
    // Copies all TQ_IDREADER_NAME_CHARS characters, terminator included, and *length counts the
    // terminator.
    std::wmemcpy(buffer, kReaderName, TQ_IDREADER_NAME_CHARS);
    if (length) *length = TQ_IDREADER_NAME_CHARS;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetIdReaderSerialNumber(TqIdReader reader, wchar_t* buffer, int32_t* length) {
  if (TqResult r = Gate().Handle(reader).Out(buffer)) return r;
  return Guarded([&] { return reader->GetSerialNumber(buffer, length); });
}

TQAPI TqResult TqStartDetectIdCard(TqIdReader reader, IdCardDetectCallback callback, void* user) {
  // The callback is checked as an input pointer, so a null one is refused by the gate before
  // Start.
  if (TqResult r = Gate().Handle(reader).In(reinterpret_cast<const void*>(callback)).Thread(Owner(reader)))
    return r;
  return Guarded([&] { return reader->StartDetect(callback, user); });
}

TQAPI TqResult TqStopDetectIdCard(TqIdReader reader) {
  // Stopping is tied to the owner thread, as Stop itself requires.
  if (TqResult r = Gate().Handle(reader).Thread(Owner(reader))) return r;
  return Guarded([&] { return reader->StopDetect(); });
}

TQAPI TqResult TqStartReadIdCard(TqIdReader reader, IdCardReadCallback callback, void* user) {
  if (TqResult r = Gate().Handle(reader).In(reinterpret_cast<const void*>(callback)).Thread(Owner(reader)))
    return r;
  return Guarded([&] { return reader->StartRead(callback, user); });
}

TQAPI TqResult TqStopReadIdCard(TqIdReader reader) {
  if (TqResult r = Gate().Handle(reader).Thread(Owner(reader))) return r;
  return Guarded([&] { return reader->StopRead(); });
}

TQAPI TqResult TqCreateIdInfo(TqIdReader reader, IdInfo* info) {
  // Unlike the loops, a read on demand has no thread check; it takes only the family lock around
  // the device calls.
  if (TqResult r = Gate().Handle(reader).Out(info)) return r;
  return Guarded([&] { return reader->ReadCard(info); });
}

}  // extern "C"
