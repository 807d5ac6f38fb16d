#pragma once
// The virtual devices that stand in for a machine's camera and microphone
// when the environment variable TQ_VIRTUAL_DEVICES is 1: listed by the
// device manager after the machine's devices, with USB-like identities of
// their own.
#include <cstdint>

#include "platform/DeviceMonitor.h"

namespace tq::capture {

inline constexpr char kVirtualCameraNode[] = "virtual:document-camera";
inline constexpr char kVirtualMicrophoneNode[] = "virtual:microphone";
inline constexpr uint16_t kVirtualVendorId = 0xF0CA;
inline constexpr uint16_t kVirtualCameraProductId = 0x0D0C;
inline constexpr uint16_t kVirtualMicrophoneProductId = 0x0A0D;

// True when TQ_VIRTUAL_DEVICES is "1".
bool VirtualDevicesEnabled();
platform::DeviceInfo VirtualCameraInfo();
platform::DeviceInfo VirtualMicrophoneInfo();

}  // namespace tq::capture
