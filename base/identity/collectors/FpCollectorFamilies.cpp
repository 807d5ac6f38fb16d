/*
 * Picks the family implementation for a kind, built around the process-wide shared state it is
 * given.
 */
#include "identity/collectors/FpCollectorFamily.h"

namespace tq {

std::unique_ptr<FpCollectorFamily> MakeZvFamily(FpFamilyShared& shared);
std::unique_ptr<FpCollectorFamily> MakeIdFprCapFamily(FpFamilyShared& shared);
std::unique_ptr<FpCollectorFamily> MakeZazFamily(FpFamilyShared& shared);
std::unique_ptr<FpCollectorFamily> MakeZkfpFamily(FpFamilyShared& shared);

std::unique_ptr<FpCollectorFamily> MakeFpCollectorFamily(FpFamilyKind kind, FpFamilyShared& shared) {
  switch (kind) {
    case FpFamilyKind::kZv: return MakeZvFamily(shared);
    case FpFamilyKind::kIdFprCap: return MakeIdFprCapFamily(shared);
    case FpFamilyKind::kZaz: return MakeZazFamily(shared);
    case FpFamilyKind::kZkfp: return MakeZkfpFamily(shared);
  }
  // Reached only for a value outside the four enumerators.
  return nullptr;
}

}  // namespace tq
