#pragma once
// The virtual document camera: listed like a camera when the environment
// variable TQ_VIRTUAL_DEVICES is 1, so that everything above the camera
// engine runs on machines without one. It offers YUY2 and MJPG from 640 x 480
// up to 3264 x 2448 and shows a desk with one page on it that lies still for
// a few seconds, then is pushed to another place; frames come at the chosen
// rate. Its snapshot button is pressed one second into every stream and each
// time the page comes to rest again.
#include <memory>

#include "capture/v4l2/VideoPort.h"
#include "capture/virtual/VirtualDevices.h"

namespace tq::capture {

inline bool IsVirtualDocumentCamera(const platform::DeviceInfo& device) { return device.node == kVirtualCameraNode; }

// A port on the process's one virtual camera (it keeps its format between
// opens, as a device does).
std::unique_ptr<VideoPort> OpenVirtualDocumentCamera();

}  // namespace tq::capture
