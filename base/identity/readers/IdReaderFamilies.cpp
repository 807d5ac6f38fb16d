/*
 * Builds the family object for a kind. Each case hands the shared state to that family's factory,
 * so the object uses that state's libraries and lock.
 */
#include "identity/readers/IdReaderFamily.h"

namespace tq {

std::unique_ptr<IdReaderFamily> MakeSdtapiFamily(IdReaderFamilyShared& shared);
std::unique_ptr<IdReaderFamily> MakeZOvuderiFamily(IdReaderFamilyShared& shared);
std::unique_ptr<IdReaderFamily> MakeTermbFamily(IdReaderFamilyShared& shared);
std::unique_ptr<IdReaderFamily> MakeCh9326Family(IdReaderFamilyShared& shared);
std::unique_ptr<IdReaderFamily> MakeCrt288xFamily(IdReaderFamilyShared& shared);

std::unique_ptr<IdReaderFamily> MakeIdReaderFamily(IdReaderFamilyKind kind, IdReaderFamilyShared& shared) {
  switch (kind) {
    case IdReaderFamilyKind::kSdtapi: return MakeSdtapiFamily(shared);
    case IdReaderFamilyKind::kZOvuderi: return MakeZOvuderiFamily(shared);
    case IdReaderFamilyKind::kTermb: return MakeTermbFamily(shared);
    case IdReaderFamilyKind::kCh9326: return MakeCh9326Family(shared);
    case IdReaderFamilyKind::kCrt288x: return MakeCrt288xFamily(shared);
  }
  // Reached only for a value outside the enumerators; the caller gets null.
  return nullptr;
}

}  // namespace tq
