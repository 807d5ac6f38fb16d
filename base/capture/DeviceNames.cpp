/*
 * Builds the texts that name a capture device and copies them into callers' buffers. A USB
 * device's path is built from its vendor, product, port and interface, plus a node index or PCM
 * number. A non-USB device gets a subsystem prefix and its node name. The display name is the
 * first non-empty of three sources.
 */
#include "capture/DeviceNames.h"

#include <cstdio>
#include <cwchar>

#include "platform/Text.h"

namespace tq::capture {
namespace {

std::wstring UsbPrefix(const platform::DeviceInfo& device) {
  wchar_t ids[64];
  // %04x zero-pads each id to four lowercase hex digits, the form FindCameraModel compares
  // against.
  std::swprintf(ids, 64, L"usb:vid_%04x&pid_%04x&port_", device.usbVendorId, device.usbProductId);
  wchar_t interface[16];
  // A negative interface prints as 0, and only the low byte is kept: 0x102 gives "&if_02".
  std::swprintf(interface, 16, L"&if_%02x", device.usbInterface < 0 ? 0 : device.usbInterface & 0xFF);
  return ids + platform::Utf8ToWide(device.usbPort) + interface;
}

// The card's PCM device number from a node name such as "pcmC1D0c".
std::wstring PcmDevice(const std::string& sysName) {
  // The last 'D' marks the device number: "pcmC2D10c" gives "10". A name with no 'D' or no digits
  // after it gives "0".
  const size_t d = sysName.rfind('D');
  if (d == std::string::npos) return L"0";
  std::string digits;
  for (size_t i = d + 1; i < sysName.size() && sysName[i] >= '0' && sysName[i] <= '9'; ++i) digits += sysName[i];
  return digits.empty() ? L"0" : platform::Utf8ToWide(digits);
}

}  // namespace

std::wstring VideoDevicePath(const platform::DeviceInfo& device) {
  if (device.usbPort.empty()) return L"v4l2:" + platform::Utf8ToWide(device.sysName);
  return UsbPrefix(device) + L"&index_" + std::to_wstring(device.nodeIndex < 0 ? 0 : device.nodeIndex);
}

std::wstring AudioDevicePath(const platform::DeviceInfo& device) {
  if (device.usbPort.empty()) return L"alsa:" + platform::Utf8ToWide(device.sysName);
  return UsbPrefix(device) + L"&pcm_" + PcmDevice(device.sysName);
}

std::wstring DeviceDisplayName(const platform::DeviceInfo& device) {
  // When every candidate is empty the result is empty, and CopyDeviceText then refuses it.
  for (const std::string& candidate : {device.name, device.Property("ID_MODEL_FROM_DATABASE"), device.sysName})
    if (!candidate.empty()) return platform::Utf8ToWide(candidate);
  return {};
}

TqResult CopyDeviceText(const std::wstring& text, wchar_t* buffer, int32_t* length) {
  if (text.empty()) return TQ_E_DEVICE;
  // One place is kept for the terminator, so a long text is cut to TQ_DEVICE_TEXT_MAX - 1
  // characters.
  const size_t count = std::min<size_t>(text.size(), TQ_DEVICE_TEXT_MAX - 1);
  std::wmemcpy(buffer, text.data(), count);
  buffer[count] = L'\0';
  if (length) *length = static_cast<int32_t>(count + 1);
  return TQ_OK;
}

}  // namespace tq::capture
