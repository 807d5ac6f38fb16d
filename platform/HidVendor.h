#pragma once
// The USB vendor id of a HID device opened by path, for libraries that hand
// out device paths and leave the choice of device to the caller.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// For a hidraw node (open as `fd`) the vendor id the kernel reports; for a
// path of the form "...VID_xxxx..." (any case) the four hex digits after
// "VID_". Nothing when neither tells.
std::optional<uint16_t> HidVendorId(int fd, const std::string& path);

}  // namespace platform
