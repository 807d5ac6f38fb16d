/*
 * Gives each open camera dialog a CameraControls object that forwards to the camera's format and
 * device-property functions, and lets the camera's destruction cut those objects off. Each object
 * adds itself to a global list in its constructor and removes itself in its destructor.
 * ForgetCameraInDialogs walks that list under the same mutex and clears the pointer of every
 * object bound to the dying camera. Every method reads the pointer through the locked Camera(); a
 * null pointer makes it report failure or an empty list.
 */
#include "capture/dialogs/CameraControls.h"

#include <algorithm>
#include <mutex>

#include "capture/Camera.h"
#include "capture/v4l2/V4l2Device.h"

namespace tq::capture {
namespace {

class DialogCameraControls;

// The dialogs open now, each with its camera (null once destroyed).
std::mutex g_lock;
// Guarded by g_lock; it holds only objects still alive, because each one removes itself on
// destruction.
std::vector<DialogCameraControls*> g_open;

class DialogCameraControls final : public CameraControls {
 public:
  // Registering in the constructor means a camera destroyed at any time after OpenDialogControls
  // returns is seen by this object.
  explicit DialogCameraControls(TqCameraRec* camera) : camera_(camera) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open.push_back(this);
  }
  ~DialogCameraControls() override {
    std::lock_guard<std::mutex> lock(g_lock);
    // The erase-remove idiom drops only this object's entry.
    g_open.erase(std::remove(g_open.begin(), g_open.end(), this), g_open.end());
  }

  // Runs while ForgetCameraInDialogs already holds g_lock, so it must not lock again; std::mutex
  // is not recursive.
  void Forget(const TqCameraRec* camera) {
    if (camera_ == camera) camera_ = nullptr;
  }

  bool Present() const override { return Camera() != nullptr; }

  std::vector<CameraFormat> Formats() override {
    TqCameraRec* camera = Camera();
    // The buffer is sized to the most formats there can be, then cut down to the count reported. A
    // missing camera or a failing call yields an empty list.
    std::vector<CameraFormat> formats(TQ_CAMERA_FORMAT_MAX);
    int32_t count = 0;
    if (!camera || ListCameraFormats(*camera, formats.data(), &count) != TQ_OK) return {};
    formats.resize(static_cast<size_t>(count));
    return formats;
  }
  bool CurrentFormat(CameraFormat& format) override {
    TqCameraRec* camera = Camera();
    return camera && GetCameraFormat(*camera, format) == TQ_OK;
  }
  bool SetFormat(const CameraFormat& format) override {
    TqCameraRec* camera = Camera();
    return camera && SetCameraFormat(*camera, format) == TQ_OK;
  }
  bool PropertyRange(CameraProperty property, CameraPropertyCap& cap) override {
    TqCameraRec* camera = Camera();
    // Property range, value and setting go through the camera's port rather than the camera
    // record.
    return camera && GetDevicePropertyCap(*camera->port, property, cap) == TQ_OK;
  }
  bool Property(CameraProperty property, CameraPropertyValue& value) override {
    TqCameraRec* camera = Camera();
    return camera && GetDeviceProperty(*camera->port, property, value) == TQ_OK;
  }
  bool SetProperty(CameraProperty property, const CameraPropertyValue& value) override {
    TqCameraRec* camera = Camera();
    return camera && SetDeviceProperty(*camera->port, property, value) == TQ_OK;
  }

 private:
  // Read under g_lock so it cannot race with Forget.
  TqCameraRec* Camera() const {
    std::lock_guard<std::mutex> lock(g_lock);
    return camera_;
  }
  TqCameraRec* camera_;
};

}  // namespace

std::unique_ptr<CameraControls> OpenDialogControls(TqCameraRec* camera) {
  return std::make_unique<DialogCameraControls>(camera);
}

void ForgetCameraInDialogs(const TqCameraRec* camera) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (DialogCameraControls* controls : g_open) controls->Forget(camera);
}

}  // namespace tq::capture
