/*
 * Builds the device records listed for the virtual camera and microphone, and reads the switch
 * that enables them; both come from one helper, so they differ only in subsystem, node, names,
 * product id and the camera's capability property.
 */
#include "capture/virtual/VirtualDevices.h"

#include <cstdlib>
#include <cstring>

namespace tq::capture {
namespace {

platform::DeviceInfo VirtualDevice(const char* subsystem, const char* node, const char* sysName, const char* name,
                                   uint16_t productId) {
  platform::DeviceInfo device;
  device.subsystem = subsystem;
  device.node = node;
  device.sysName = sysName;
  // For the camera this gives "/virtual/video4linux/video-virtual".
  device.sysPath = std::string("/virtual/") + subsystem + "/" + sysName;
  device.name = name;
  device.usbVendorId = kVirtualVendorId;
  device.usbProductId = productId;
  device.usbPort = "virtual";
  device.usbInterface = 0;
  device.nodeIndex = 0;
  return device;
}

}  // namespace

bool VirtualDevicesEnabled() {
  const char* value = std::getenv("TQ_VIRTUAL_DEVICES");
  // Unset gives null; only exactly "1" enables, so "true" or "01" do not.
  return value && std::strcmp(value, "1") == 0;
}

platform::DeviceInfo VirtualCameraInfo() {
  platform::DeviceInfo device = VirtualDevice("video4linux", kVirtualCameraNode, "video-virtual",
                                              "Virtual Document Camera", kVirtualCameraProductId);
  device.properties["ID_V4L_CAPABILITIES"] = ":capture:";
  return device;
}

platform::DeviceInfo VirtualMicrophoneInfo() {
  return VirtualDevice("sound", kVirtualMicrophoneNode, "pcmC99D0c", "Virtual Microphone",
                       kVirtualMicrophoneProductId);
}

}  // namespace tq::capture
