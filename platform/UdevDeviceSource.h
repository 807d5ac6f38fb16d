#pragma once
// The machine's devices through libudev (loaded when devices are first listed
// or watched): enumeration from sysfs, changes from the udev netlink monitor,
// watched on the caller's event loop.
#include <memory>

#include "platform/DeviceMonitor.h"

namespace platform {

std::shared_ptr<DeviceSource> MakeUdevDeviceSource();

}  // namespace platform
