/*
 * Gets a HID device's USB vendor id from the hidraw ioctl when the descriptor answers it, else
 * from the four hex digits after the first "VID_" in an upper-cased copy of the path.
 */
#include "platform/HidVendor.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>

namespace platform {

std::optional<uint16_t> HidVendorId(int fd, const std::string& path) {
  hidraw_devinfo info{};
  if (fd >= 0 && ioctl(fd, HIDIOCGRAWINFO, &info) == 0) return static_cast<uint16_t>(info.vendor);
  std::string upper(path);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const size_t at = upper.find("VID_");
  // Only the first marker counts; for example, "…vid_12ab…" gives 0x12AB, while a short tail or a
  // non-hex digit gives nothing.
  if (at == std::string::npos || at + 8 > upper.size()) return std::nullopt;
  uint16_t vendor = 0;
  for (size_t i = at + 4; i < at + 8; ++i) {
    const char c = upper[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    vendor = static_cast<uint16_t>(vendor * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10));
  }
  return vendor;
}

}  // namespace platform
