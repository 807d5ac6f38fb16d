// ID-info exports: the common checks, then the record operations.
#include "core/ExportGate.h"
#include "identity/IdInfoRecord.h"

using tq::Gate;

namespace {

// After the gate's checks pass (any nonzero result is returned as it is), copies one member of the
// record to the output. The pointer is handed out, not cloned: the record keeps ownership and
// frees it in DeleteIdInfo.
template <typename Handle>
TqResult HandOut(IdInfo info, Handle* out, Handle IdInfoRec::*field) {
  if (TqResult r = Gate().Handle(info).Out(out)) return r;
  return tq::Guarded([&] {
    *out = info->*field;
    return TQ_OK;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqGetIdInfoType(IdInfo info, int32_t* type) { return HandOut(info, type, &IdInfoRec::type); }

// The text pointer points into the record's own text area and is valid only while the record
// lives. An unknown field id gives TQ_E_BAD_ARGUMENT.
TQAPI TqResult TqGetIdInfoText(IdInfo info, int32_t field, const wchar_t** text) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&] { return tq::GetIdInfoTextPointer(info, field, text); });
}

TQAPI TqResult TqGetIdInfoFaceImage(IdInfo info, TqImage* image) { return HandOut(info, image, &IdInfoRec::face); }

// At least one output must be given. A null output is skipped, and either buffer may itself be
// null when the card gave no fingerprints.
TQAPI TqResult TqGetIdInfoFpFeature(IdInfo info, TqBuffer* first, TqBuffer* second) {
  if (TqResult r = Gate().Handle(info).Arg(first || second)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (first) *first = info->fingerprint1;
    if (second) *second = info->fingerprint2;
    return TQ_OK;
  });
}

// The positive image is the composed front and the negative image the composed back.
TQAPI TqResult TqGetIdInfoPositiveImage(IdInfo info, TqImage* image) {
  return HandOut(info, image, &IdInfoRec::front);
}

TQAPI TqResult TqGetIdInfoNegativeImage(IdInfo info, TqImage* image) {
  return HandOut(info, image, &IdInfoRec::back);
}

TQAPI TqResult TqDestroyIdInfo(IdInfo info) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&] {
    tq::DeleteIdInfo(info);
    return TQ_OK;
  });
}

// The copy is made into a fresh record. If cloning fails partway, that record and whatever it
// already holds are freed, so *copy is set only on success.
TQAPI TqResult TqCloneIdInfo(IdInfo info, IdInfo* copy) {
  if (TqResult r = Gate().In(info).Out(copy)) return r;
  return tq::Guarded([&]() -> TqResult {
    IdInfoRec* made = tq::NewIdInfo();
    if (!made) return TQ_E_NO_MEMORY;
    if (TqResult r = tq::CopyIdInfo(made, info)) {
      tq::DeleteIdInfo(made);
      return r;
    }
    *copy = made;
    return TQ_OK;
  });
}

}  // extern "C"
