#include "capture/Camera.h"

#include <algorithm>
#include <vector>

#include "capture/v4l2/V4l2Device.h"
#include "capture/virtual/VirtualDocumentCamera.h"
#include "core/ExportGate.h"
#include "core/ImagingServices.h"
#include "core/WindowServices.h"

namespace tq::capture {
namespace {

// The camera whose callback runs on this thread: it must not stop, pause or
// destroy its own stream (that would wait for itself).
thread_local const TqCameraRec* t_delivering = nullptr;

TqResult OpenPort(const platform::DeviceInfo& device, std::unique_ptr<VideoPort>& port) {
  if (IsVirtualDocumentCamera(device)) {
    // Its desk scene is drawn by the imaging half.
    const ImagingServices* imaging = ImagingServicesOrLoad();
    if (!imaging) return TQ_E_NO_LIBRARY;
    port = imaging->openVirtualDocumentCamera();
  } else {
    port = OpenVideoPort(device.node);
  }
  return port && IsVideoCaptureNode(*port) ? TQ_OK : TQ_E_DEVICE;
}

// On the streaming thread: one frame to the callbacks.
bool Deliver(TqCameraRec& camera, const RawFrame& frame) {
  // Images handed out are SDK objects: none while the SDK is shut down.
  if (!SdkInitialised()) return false;
  TqImageRec* image = camera.pipeline.Convert(frame.data, frame.bytesUsed);
  if (!image) return false;
  t_delivering = &camera;
  camera.frameProc(&camera, image, camera.frameUser);
  if (frame.still && camera.stillProc) camera.stillProc(&camera, image, camera.stillUser);
  t_delivering = nullptr;
  return true;
}

// The entry of `subtype` with the largest area (the first of equal ones).
const CameraFormat* Largest(const std::vector<CameraFormat>& formats, int32_t subtype) {
  const CameraFormat* largest = nullptr;
  for (const CameraFormat& format : formats) {
    if (format.subtype != subtype) continue;
    const uint32_t area = static_cast<uint32_t>(format.width) * static_cast<uint32_t>(format.height);
    if (!largest || area > static_cast<uint32_t>(largest->width) * static_cast<uint32_t>(largest->height))
      largest = &format;
  }
  return largest;
}

// Models larger than the device get one scaled-up entry per subtype.
void AppendEnlarged(const CameraModelInfo& model, std::vector<CameraFormat>& formats) {
  if (model.largestWidth == 0 || model.largestHeight == 0 || formats.empty()) return;
  const uint32_t largestArea = uint32_t{model.largestWidth} * model.largestHeight;
  for (int32_t subtype : {TQ_CAMERA_SUBTYPE_YUY2, TQ_CAMERA_SUBTYPE_MJPG}) {
    const CameraFormat* native = Largest(formats, subtype);
    if (!native || formats.size() >= TQ_CAMERA_FORMAT_MAX) continue;
    if (largestArea <= static_cast<uint32_t>(native->width) * static_cast<uint32_t>(native->height)) continue;
    const CameraFormat enlarged{subtype, native->frameRate, model.largestWidth, model.largestHeight};
    formats.push_back(enlarged);
  }
}

bool HasSize(const std::vector<CameraFormat>& formats, int32_t subtype, int32_t width, int32_t height) {
  return std::any_of(formats.begin(), formats.end(), [&](const CameraFormat& f) {
    return f.subtype == subtype && f.width == width && f.height == height;
  });
}

}  // namespace

TqResult CreateCamera(TqDeviceMgrRec& manager, uint32_t index, TqCameraRec** out) {
  auto camera = std::make_unique<TqCameraRec>();
  camera->manager = &manager;
  const TqResult opened = OpenCameraSlot(
      manager, index, camera->slot, [&](const CaptureDevice& device, const CameraModelInfo& model) -> TqResult {
        std::unique_ptr<VideoPort> port;
        if (TqResult r = OpenPort(device.info, port)) return r;
        camera->port = std::move(port);
        camera->model = model;
        camera->name = device.name;
        camera->path = device.path;
        camera->usbPort = device.info.usbPort;
        // Setting the current format again makes the output size that of the
        // device; a device in another subtype keeps frames at its own size.
        CameraFormat current{};
        if (GetCameraFormat(*camera, current) == TQ_OK) (void)SetCameraFormat(*camera, current);
        return TQ_OK;
      });
  if (opened != TQ_OK) return opened;
  *out = camera.release();
  return TQ_OK;
}

bool InOwnCallback(const TqCameraRec& camera) { return t_delivering == &camera; }

void DestroyCamera(TqCameraRec* camera) {
  // A dialog open on the camera stops using it (there is none unless the
  // window half is loaded).
  if (const WindowServices* windows = LoadedWindowServices()) windows->forgetCameraInDialogs(camera);
  {
    std::lock_guard<std::mutex> lock(camera->streamLock);
    camera->stream.reset();
  }
  CloseCameraSlot(*camera->manager, camera->slot);
  delete camera;
}

TqResult OpenCameraStream(TqCameraRec& camera, CameraFrameProc frameProc, void* frameUser, CameraStillProc stillProc,
                          void* stillUser) {
  if (InOwnCallback(camera)) return TQ_E_BUSY;
  std::lock_guard<std::mutex> lock(camera.streamLock);
  if (camera.stream) return TQ_E_BUSY;
  camera.frameProc = frameProc;
  camera.frameUser = frameUser;
  camera.stillProc = stillProc;
  camera.stillUser = stillUser;
  CurrentFormat native;
  if (ReadDeviceFormat(*camera.port, native) != TQ_OK) return TQ_E_DEVICE;
  if (TqResult r = camera.pipeline.Configure(native, camera.outputWidth.load(), camera.outputHeight.load())) return r;
  std::unique_ptr<StillButton> button;
  if (stillProc) {
    button = camera.port->CompanionButton();
    if (!button) button = OpenUsbStillButton(camera.usbPort);
  }
  TqCameraRec* target = &camera;
  return V4l2Stream::Start(
      *camera.port, std::move(button), [target](const RawFrame& frame) { return Deliver(*target, frame); },
      camera.firstFrameTimeoutMs, camera.stream);
}

TqResult CloseCameraStream(TqCameraRec& camera) {
  if (InOwnCallback(camera)) return TQ_E_DEVICE;
  std::lock_guard<std::mutex> lock(camera.streamLock);
  camera.stream.reset();
  return TQ_OK;
}

TqResult PauseCameraStream(TqCameraRec& camera, bool pause) {
  if (InOwnCallback(camera)) return TQ_E_DEVICE;
  std::lock_guard<std::mutex> lock(camera.streamLock);
  if (!camera.stream) return TQ_E_NOT_OPEN;
  return pause ? camera.stream->Pause() : camera.stream->Resume();
}

TqResult ListCameraFormats(TqCameraRec& camera, CameraFormat* formats, int32_t* count) {
  std::vector<CameraFormat> list;
  if (TqResult r = EnumerateDeviceFormats(*camera.port, list)) return r;
  AppendEnlarged(camera.model, list);
  std::copy(list.begin(), list.end(), formats);
  *count = static_cast<int32_t>(list.size());
  return TQ_OK;
}

TqResult ReadCameraFormat(TqCameraRec& camera, CameraFormat& format) {
  CurrentFormat current;
  if (TqResult r = ReadDeviceFormat(*camera.port, current)) return r;
  format = current.format;
  return TQ_OK;
}

TqResult GetCameraFormat(TqCameraRec& camera, CameraFormat& format) {
  if (TqResult r = ReadCameraFormat(camera, format)) return r;
  if (const int32_t width = camera.outputWidth.load()) format.width = width;
  if (const int32_t height = camera.outputHeight.load()) format.height = height;
  return TQ_OK;
}

TqResult SetCameraFormat(TqCameraRec& camera, const CameraFormat& request) {
  if (request.subtype != TQ_CAMERA_SUBTYPE_YUY2 && request.subtype != TQ_CAMERA_SUBTYPE_MJPG) return TQ_E_BAD_ARGUMENT;
  // A rate of 0 (a settings file can hold one) has no frame time.
  if (request.frameRate <= 0) return TQ_E_BAD_ARGUMENT;
  if (InOwnCallback(camera)) return TQ_E_BUSY;  // its stream is open
  std::lock_guard<std::mutex> lock(camera.streamLock);
  if (camera.stream) return TQ_E_BUSY;
  CameraFormat device = request;
  if (camera.model.largestWidth != 0 && camera.model.largestHeight != 0) {
    // An enlarged entry sets the device's largest size of that subtype.
    std::vector<CameraFormat> native;
    if (EnumerateDeviceFormats(*camera.port, native) == TQ_OK) {
      std::vector<CameraFormat> listed = native;
      AppendEnlarged(camera.model, listed);
      const CameraFormat* largest = Largest(native, request.subtype);
      if (largest && !HasSize(native, request.subtype, request.width, request.height) &&
          HasSize(listed, request.subtype, request.width, request.height)) {
        device.width = largest->width;
        device.height = largest->height;
      }
    }
  }
  if (TqResult r = WriteDeviceFormat(*camera.port, device)) return r;
  camera.outputWidth = request.width;
  camera.outputHeight = request.height;
  return TQ_OK;
}

}  // namespace tq::capture
