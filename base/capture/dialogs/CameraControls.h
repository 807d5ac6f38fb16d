#pragma once
// What the camera dialogs use of a camera, behind a small interface so that
// their logic runs without a device or a display. The camera's own
// realisation answers nothing once the camera has been destroyed while its
// dialog was open (Present() turns false).
#include <memory>
#include <vector>

#include "TqBase.h"

struct TqCameraRec;

namespace tq::capture {

class CameraControls {
 public:
  virtual ~CameraControls() = default;
  virtual bool Present() const = 0;
  virtual std::vector<CameraFormat> Formats() = 0;
  virtual bool CurrentFormat(CameraFormat& format) = 0;
  virtual bool SetFormat(const CameraFormat& format) = 0;
  virtual bool PropertyRange(CameraProperty property, CameraPropertyCap& cap) = 0;
  virtual bool Property(CameraProperty property, CameraPropertyValue& value) = 0;
  virtual bool SetProperty(CameraProperty property, const CameraPropertyValue& value) = 0;
};

// The controls of a camera for one open dialog; registered until destroyed.
std::unique_ptr<CameraControls> OpenDialogControls(TqCameraRec* camera);
// The camera is being destroyed: every dialog open on it stops using it.
// Called by the camera's destruction, on the dialogs' thread.
void ForgetCameraInDialogs(const TqCameraRec* camera);

}  // namespace tq::capture
