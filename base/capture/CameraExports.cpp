// Camera exports: the common checks, then the camera's operations.
#include "capture/Camera.h"
#include "capture/DeviceNames.h"
#include "capture/v4l2/V4l2Device.h"
#include "core/ExportGate.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

namespace {

// The range from TQ_CAMERA_BRIGHTNESS to TQ_CAMERA_FOCUS is closed, so every enumerator between
// the two counts as valid, and anything outside it is refused before the port is asked.
bool ValidProperty(CameraProperty property) { return property >= TQ_CAMERA_BRIGHTNESS && property <= TQ_CAMERA_FOCUS; }

}  // namespace

extern "C" {

TQAPI TqResult TqDestroyCamera(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&]() -> TqResult {
    // From its own callback the stream would wait for itself.
    if (capture::InOwnCallback(*camera)) return TQ_E_DEVICE;
    // DestroyCamera resets the stream under streamLock, leaves the manager's open list and deletes
    // the record, so the handle must not be used again after this returns.
    capture::DestroyCamera(camera);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCameraIndex(TqCamera camera, int32_t* index) {
  if (TqResult r = Gate().Handle(camera).Out(index)) return r;
  // The index is read through the slot that the manager keeps, not from a copy taken when the
  // camera was created.
  return Guarded([&]() -> TqResult {
    *index = camera->slot.Read();
    return TQ_OK;
  });
}

// The name is the copy taken at creation, so it still answers after the device has gone.
TQAPI TqResult TqGetCameraName(TqCamera camera, wchar_t* name, int32_t* length) {
  if (TqResult r = Gate().Handle(camera).Out(name)) return r;
  return Guarded([&] { return capture::CopyDeviceText(camera->name, name, length); });
}

// What is returned as the serial number is the device path copied at creation.
TQAPI TqResult TqGetCameraSerialNumber(TqCamera camera, wchar_t* path, int32_t* length) {
  if (TqResult r = Gate().Handle(camera).Out(path)) return r;
  return Guarded([&] { return capture::CopyDeviceText(camera->path, path, length); });
}

TQAPI TqResult TqGetCameraCfgInfo(TqCamera camera, CameraCfgInfo* info) {
  if (TqResult r = Gate().Handle(camera).Out(info)) return r;
  return Guarded([&]() -> TqResult {
    capture::FillCameraCfgInfo(camera->model, info);
    return TQ_OK;
  });
}

// With no still callback, OpenCameraStream opens no still button, and only frameProc receives
// frames.
TQAPI TqResult TqOpenCameraStream(TqCamera camera, CameraFrameProc frameProc, void* user) {
  if (TqResult r = Gate().Handle(camera).In(reinterpret_cast<const void*>(frameProc))) return r;
  return Guarded([&]() -> TqResult { return capture::OpenCameraStream(*camera, frameProc, user, nullptr, nullptr); });
}

TQAPI TqResult TqOpenCameraStreamEx(TqCamera camera, CameraFrameProc frameProc, void* frameUser,
                                    CameraStillProc stillProc, void* stillUser) {
  // Both callbacks must be non-null here, so this form always asks for a still button: first the
  // port's companion button, then one found by the USB port.
  if (TqResult r = Gate()
                       .Handle(camera)
                       .In(reinterpret_cast<const void*>(frameProc))
                       .In(reinterpret_cast<const void*>(stillProc)))
    return r;
  return Guarded([&]() -> TqResult { return capture::OpenCameraStream(*camera, frameProc, frameUser, stillProc, stillUser); });
}

TQAPI TqResult TqCloseCameraStream(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&] { return capture::CloseCameraStream(*camera); });
}

// Pause and resume share PauseCameraStream; both fail when no stream is open, or when called from
// this camera's own callback.
TQAPI TqResult TqPauseCameraStream(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&] { return capture::PauseCameraStream(*camera, true); });
}

TQAPI TqResult TqResumeCameraStream(TqCamera camera) {
  if (TqResult r = Gate().Handle(camera)) return r;
  return Guarded([&] { return capture::PauseCameraStream(*camera, false); });
}

// The list is the device's formats, then at most one enlarged entry each for YUY2 and MJPG, added
// when the model's largest size is bigger than the device's largest size for that subtype.
TQAPI TqResult TqGetCameraFormatCaps(TqCamera camera, CameraFormat* formats, int32_t* count) {
  if (TqResult r = Gate().Handle(camera).Out(formats).Out(count)) return r;
  return Guarded([&]() -> TqResult { return capture::ListCameraFormats(*camera, formats, count); });
}

// An enlarged size sets the device to its own largest size and keeps the request as the output
// size. For example, a 1920x1080 YUY2 device with a 2592x1944 model, asked for 2592x1944, is
// written as 1920x1080.
TQAPI TqResult TqSetCameraFormat(TqCamera camera, const CameraFormat* format) {
  if (TqResult r = Gate().Handle(camera).In(format)) return r;
  return Guarded([&]() -> TqResult { return capture::SetCameraFormat(*camera, *format); });
}

TQAPI TqResult TqGetCameraFormat(TqCamera camera, CameraFormat* format) {
  if (TqResult r = Gate().Handle(camera).Out(format)) return r;
  return Guarded([&]() -> TqResult {
    // The result goes into a local first, so the caller's struct is left untouched when the read
    // fails.
    CameraFormat current{};
    if (TqResult r = capture::GetCameraFormat(*camera, current)) return r;
    *format = current;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetCameraPropertyCap(TqCamera camera, CameraProperty property, CameraPropertyCap* cap) {
  if (TqResult r = Gate().Handle(camera).Arg(ValidProperty(property)).Out(cap)) return r;
  return Guarded([&]() -> TqResult {
    CameraPropertyCap range{};
    if (TqResult r = capture::GetDevicePropertyCap(*camera->port, property, range)) return r;
    *cap = range;
    return TQ_OK;
  });
}

TQAPI TqResult TqSetCameraProperty(TqCamera camera, CameraProperty property, const CameraPropertyValue* value) {
  // The flag test is guarded with value && because the chained arguments are evaluated even when
  // In(value) has already failed.
  if (TqResult r = Gate()
                       .Handle(camera)
                       .Arg(ValidProperty(property))
                       .In(value)
                       .Arg(value && (value->flags == TQ_CAMERA_PROPERTY_AUTO ||
                                      value->flags == TQ_CAMERA_PROPERTY_MANUAL)))
    return r;
  // Property calls reach the port directly without streamLock, so they work while a stream runs
  // and from any thread.
  return Guarded([&] { return capture::SetDeviceProperty(*camera->port, property, *value); });
}

TQAPI TqResult TqGetCameraProperty(TqCamera camera, CameraProperty property, CameraPropertyValue* value) {
  if (TqResult r = Gate().Handle(camera).Arg(ValidProperty(property)).Out(value)) return r;
  return Guarded([&]() -> TqResult {
    CameraPropertyValue current{};
    if (TqResult r = capture::GetDeviceProperty(*camera->port, property, current)) return r;
    *value = current;
    return TQ_OK;
  });
}

}  // extern "C"
