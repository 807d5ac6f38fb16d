// Certificate reader device exports.
#include <memory>

#include "core/ExportGate.h"
#include "identity/certreader/CertRecoDevice.h"

using tq::Gate;

extern "C" {

// `opened` deletes the device if Open fails, so `*device` is written only on success.
TQAPI TqResult TqOpenCertRecoDevice(CertRecoCallback callback, void* user, TqCertRecoDevice* device) {
  if (TqResult r = Gate().Out(device)) return r;
  return tq::Guarded([&]() -> TqResult {
    auto opened = std::make_unique<TqCertRecoDeviceRec>();
    if (TqResult r = opened->Open(callback, user)) return r;
    *device = opened.release();
    return TQ_OK;
  });
}

TQAPI TqResult TqCloseCertRecoDevice(TqCertRecoDevice device) {
  // The gate checks the handle and that the caller is on the device's opening thread.
  if (TqResult r = Gate().Handle(device).Thread(device ? device->OwnerThread() : nullptr)) return r;
  return tq::Guarded([&]() -> TqResult {
    if (TqResult r = device->Close()) return r;
    // The device is deleted only after Close succeeds. If Close fails, the handle stays valid.
    delete device;
    return TQ_OK;
  });
}

TQAPI TqResult TqCertRecoReadInfo(TqCertRecoDevice device) {
  if (TqResult r = Gate().Handle(device)) return r;
  return tq::Guarded([&] { return device->ReadInfo(); });
}

}  // extern "C"
