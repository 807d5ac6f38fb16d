#include "identity/readers/IdReaderHotplug.h"

#include "identity/readers/IdReaderManager.h"
#include "platform/DeviceMonitor.h"

namespace tq {

IdReaderHotplug::IdReaderHotplug(const char* subsystem, TqIdReaderMgrRec* manager)
    : monitor_(std::make_unique<platform::DeviceMonitor>(
          std::vector<std::string>{subsystem}, [manager](platform::DeviceChange change, const platform::DeviceInfo&) {
            // Neither notice calls the user from here: the manager acts on
            // them from its own event loop, where the user may destroy it.
            if (change == platform::DeviceChange::Arrived) manager->DeviceArrived();
            else manager->DeviceRemoved();
          })) {}

IdReaderHotplug::~IdReaderHotplug() = default;

}  // namespace tq
