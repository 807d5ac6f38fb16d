#pragma once
// Hot-plug notices for a reader manager: arrivals and removals of devices of
// the family's kernel subsystem, delivered on the manager's thread.
#include <memory>

struct TqIdReaderMgrRec;

namespace platform {
class DeviceMonitor;
}

namespace tq {

class IdReaderHotplug {
 public:
  // Watches `subsystem` ("usb", "tty", "hidraw") for the manager, on the
  // calling thread (the manager's).
  IdReaderHotplug(const char* subsystem, TqIdReaderMgrRec* manager);
  ~IdReaderHotplug();

 private:
  std::unique_ptr<platform::DeviceMonitor> monitor_;
};

}  // namespace tq
