// Device manager exports: the common checks, then the manager's operations.
#include "capture/Camera.h"
#include "capture/DeviceManager.h"
#include "capture/DeviceNames.h"
#include "core/ExportGate.h"

using tq::Gate;
using tq::Guarded;
namespace capture = tq::capture;

namespace {

enum class TextKind { kName, kPath };

// Shared by the four name and path exports: `type` picks the list and `kind` picks the field. The
// device is copied under the list's lock, and its text is then written to the caller without a
// lock held.
TqResult CopyListedText(TqDeviceMgrRec* manager, int32_t type, int32_t index, TextKind kind, wchar_t* buffer,
                        int32_t* length) {
  // Only the handle and the buffer are checked here; `length` may be null because CopyDeviceText
  // treats it as optional.
  if (TqResult r = Gate().Handle(manager).Out(buffer)) return r;
  return Guarded([&]() -> TqResult {
    capture::CaptureDevice device;
    // A negative index becomes a very large unsigned value, so it fails the range check and yields
    // TQ_E_BAD_ARGUMENT.
    const auto position = static_cast<uint32_t>(index);
    const bool listed = type == TQ_DEVICE_VIDEO ? capture::ListedVideoDevice(*manager, position, device)
                                                : capture::ListedAudioDevice(*manager, position, device);
    if (!listed) return TQ_E_BAD_ARGUMENT;
    return capture::CopyDeviceText(kind == TextKind::kName ? device.name : device.path, buffer, length);
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateDeviceMgr(DeviceNotifyProc notify, void* user, TqDeviceMgr* manager) {
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&]() -> TqResult { return capture::CreateDeviceManager(notify, user, manager); });
}

TQAPI TqResult TqDestroyDeviceMgr(TqDeviceMgr manager) {
  if (TqResult r = Gate().Handle(manager)) return r;
  return Guarded([&] { return capture::DestroyDeviceManager(manager); });
}

TQAPI TqResult TqGetDeviceCount(TqDeviceMgr manager, int32_t type, int32_t* count) {
  // The type is checked here because ListedCount counts the audio list for any type that is not
  // video.
  if (TqResult r = Gate().Handle(manager).Arg(type == TQ_DEVICE_VIDEO || type == TQ_DEVICE_AUDIO).Out(count))
    return r;
  return Guarded([&]() -> TqResult {
    *count = capture::ListedCount(*manager, type);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetDeviceCameraName(TqDeviceMgr manager, int32_t index, wchar_t* name, int32_t* length) {
  return CopyListedText(manager, TQ_DEVICE_VIDEO, index, TextKind::kName, name, length);
}

// The "serial number" exports hand back the device path, which is the device's identity.
TQAPI TqResult TqGetDeviceCameraSerialNumber(TqDeviceMgr manager, int32_t index, wchar_t* path, int32_t* length) {
  return CopyListedText(manager, TQ_DEVICE_VIDEO, index, TextKind::kPath, path, length);
}

TQAPI TqResult TqGetDeviceMikeName(TqDeviceMgr manager, int32_t index, wchar_t* name, int32_t* length) {
  return CopyListedText(manager, TQ_DEVICE_AUDIO, index, TextKind::kName, name, length);
}

TQAPI TqResult TqGetDeviceMikeSerialNumber(TqDeviceMgr manager, int32_t index, wchar_t* path, int32_t* length) {
  return CopyListedText(manager, TQ_DEVICE_AUDIO, index, TextKind::kPath, path, length);
}

TQAPI TqResult TqGetDeviceCameraCfgInfo(TqDeviceMgr manager, int32_t index, CameraCfgInfo* info) {
  if (TqResult r = Gate().Handle(manager).Out(info)) return r;
  return Guarded([&]() -> TqResult {
    capture::CaptureDevice device;
    if (!capture::ListedVideoDevice(*manager, static_cast<uint32_t>(index), device)) return TQ_E_BAD_ARGUMENT;
    // The model is looked up in the table the manager copied when it was created. A
    // ScopedCameraModels installed later does not change this manager's answers.
    capture::FillCameraCfgInfo(capture::FindCameraModel(manager->models, device.path), info);
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateCamera(TqDeviceMgr manager, int32_t index, TqCamera* camera) {
  if (TqResult r = Gate().Handle(manager).Out(camera)) return r;
  return Guarded([&]() -> TqResult { return capture::CreateCamera(*manager, static_cast<uint32_t>(index), camera); });
}

}  // extern "C"
