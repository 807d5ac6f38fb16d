#pragma once
// The machine's devices through libudev: enumeration from sysfs, changes from
// the udev netlink monitor, watched on the caller's event loop.
#include <memory>

#include "platform/DeviceMonitor.h"

namespace platform {

std::shared_ptr<DeviceSource> MakeUdevDeviceSource();

}  // namespace platform
