#pragma once
// Hot-plug notices for a reader manager: arrivals and removals of devices of
// the family's kernel subsystem, delivered on the manager's thread.
#include <memory>

struct TqIdReaderMgrRec;

namespace tq {

class IdReaderHotplug {
 public:
  // Watches `subsystem` ("usb", "tty", "hidraw") for the manager, on the
  // calling thread (the manager's).
  IdReaderHotplug(const char* subsystem, TqIdReaderMgrRec* manager);
  ~IdReaderHotplug();

 private:
  TqIdReaderMgrRec* manager_;
};

}  // namespace tq
