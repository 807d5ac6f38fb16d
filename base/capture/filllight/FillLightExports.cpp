// Fill light exports: the common checks, then the switch on the camera's
// model ids.
#include "capture/Camera.h"
#include "capture/filllight/FillLight.h"
#include "core/ExportGate.h"

using tq::Gate;
using tq::Guarded;

extern "C" {

TQAPI TqResult TqOpenCameraFillLight(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&]() -> TqResult {
    return tq::capture::SetCameraFillLight(camera->model.vendorId, camera->model.productId, true);
  });
}

TQAPI TqResult TqCloseCameraFillLight(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&]() -> TqResult {
    return tq::capture::SetCameraFillLight(camera->model.vendorId, camera->model.productId, false);
  });
}

}  // extern "C"
