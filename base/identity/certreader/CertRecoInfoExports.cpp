// Certificate record exports: the common checks, then a field of the record.
#include "core/ExportGate.h"
#include "identity/certreader/CertRecoInfo.h"

using tq::Gate;

namespace {

// The field at `index` taken as unsigned, so -1 is out of range too.
const std::pair<std::wstring, std::wstring>* FieldAt(CertRecoInfo info, int32_t index) {
  // The cast turns a negative index into a huge value. For example, -1 becomes 4294967295, which
  // is never below the field count, so it yields null.
  const auto at = static_cast<uint32_t>(index);
  return at < info->fields.size() ? &info->fields[at] : nullptr;
}

// One getter serves all four images through a pointer to member. It hands out the record's own
// image pointer, which stays valid only until the record is destroyed.
TqResult Image(CertRecoInfo info, TqImage* out, TqImageRec* CertRecoInfoRec::*slot) {
  if (TqResult r = Gate().Handle(info).Out(out)) return r;
  return tq::Guarded([&] {
    *out = info->*slot;
    return TQ_OK;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqGetCertRecoInfoType(CertRecoInfo info, int32_t* type) {
  if (TqResult r = Gate().Handle(info).Out(type)) return r;
  return tq::Guarded([&]() -> TqResult {
    *type = info->type;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCertRecoInfoFieldCount(CertRecoInfo info, int32_t* count) {
  if (TqResult r = Gate().Handle(info).Out(count)) return r;
  return tq::Guarded([&]() -> TqResult {
    *count = static_cast<int32_t>(info->fields.size());
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCertRecoInfoFieldTag(CertRecoInfo info, int32_t index, const wchar_t** tag) {
  if (TqResult r = Gate().Handle(info).Out(tag)) return r;
  return tq::Guarded([&]() -> TqResult {
    // An index outside 0..count-1 returns TQ_E_BAD_ARGUMENT and leaves `*tag` unwritten.
    const auto* field = FieldAt(info, index);
    if (!field) return TQ_E_BAD_ARGUMENT;
    *tag = field->first.c_str();
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCertRecoInfoFieldValue(CertRecoInfo info, int32_t index, const wchar_t** value) {
  if (TqResult r = Gate().Handle(info).Out(value)) return r;
  return tq::Guarded([&]() -> TqResult {
    const auto* field = FieldAt(info, index);
    if (!field) return TQ_E_BAD_ARGUMENT;
    *value = field->second.c_str();
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCertRecoInfoPhoto(CertRecoInfo info, TqImage* image) {
  return Image(info, image, &CertRecoInfoRec::photo);
}
TQAPI TqResult TqGetCertRecoInfoUltRaysImage(CertRecoInfo info, TqImage* image) {
  return Image(info, image, &CertRecoInfoRec::ultraviolet);
}
TQAPI TqResult TqGetCertRecoInfoInfRaysImage(CertRecoInfo info, TqImage* image) {
  return Image(info, image, &CertRecoInfoRec::infrared);
}
TQAPI TqResult TqGetCertRecoInfoWhiteLightImage(CertRecoInfo info, TqImage* image) {
  return Image(info, image, &CertRecoInfoRec::whiteLight);
}

TQAPI TqResult TqCloneCertRecoInfo(CertRecoInfo info, CertRecoInfo* copy) {
  if (TqResult r = Gate().Handle(info).Out(copy)) return r;
  // Gives the caller a record of its own. Drain deletes the delivered record once the device
  // callback returns.
  return tq::Guarded([&] { return tq::CloneCertRecoInfo(*info, copy); });
}

TQAPI TqResult TqDestroyCertRecoInfo(CertRecoInfo info) {
  if (TqResult r = Gate().Handle(info)) return r;
  return tq::Guarded([&] {
    // The record's destructor also frees its four images, so any image pointer taken from it
    // becomes invalid.
    delete info;
    return TQ_OK;
  });
}

}  // extern "C"
