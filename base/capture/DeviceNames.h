#pragma once
// The texts by which callers know a capture device: its name, and its
// device path, which identifies it (unique per device node, stable while it
// stays in its USB port) and carries the USB ids in the form the camera
// model lookup reads ("vid_046d&pid_0825").
#include <cstdint>
#include <string>

#include "TqBase.h"
#include "platform/DeviceMonitor.h"

namespace tq::capture {

// "usb:vid_VVVV&pid_PPPP&port_1-2.3&if_00&index_0" for a camera on USB,
// "v4l2:<node name>" otherwise.
std::wstring VideoDevicePath(const platform::DeviceInfo& device);
// "usb:vid_VVVV&pid_PPPP&port_1-2.3&if_00&pcm_0" (the PCM device number of
// the card), "alsa:<node name>" otherwise.
std::wstring AudioDevicePath(const platform::DeviceInfo& device);
// The device's own name, else its USB product, else its node's name.
std::wstring DeviceDisplayName(const platform::DeviceInfo& device);

// Copies a device text for a caller whose buffer holds TQ_DEVICE_TEXT_MAX
// characters: cut to fit, always terminated; `length` (optional) receives
// the characters written plus 1. 13 when the text is empty (nothing written).
TqResult CopyDeviceText(const std::wstring& text, wchar_t* buffer, int32_t* length);

}  // namespace tq::capture
