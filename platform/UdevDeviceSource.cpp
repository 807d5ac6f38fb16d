/*
 * Implements the device source on libudev through the function table that Udev() returns.
 * Enumerate scans sysfs once for the given subsystems and returns the devices sorted by sys path.
 * StartWatch opens a netlink monitor and hands it to a UdevWatch, whose socket notifier drains
 * arrivals and removals into the sink on the event loop of the thread that started it. Both paths
 * turn each udev_device into a DeviceInfo through Describe, and each libudev object sits in a
 * UdevPtr, so every early return releases it.
 */
#include "platform/UdevDeviceSource.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/UdevLibrary.h"

namespace platform {
namespace {

// libudev contexts are not shared between threads: every enumeration and
// every watch makes its own.
struct UdevDeleter {
  // One overload per libudev object type, so one deleter serves every UdevPtr.
  void operator()(udev* context) const { Udev()->unref(context); }
  void operator()(udev_device* device) const { Udev()->device_unref(device); }
  void operator()(udev_enumerate* enumeration) const { Udev()->enumerate_unref(enumeration); }
  void operator()(udev_monitor* monitor) const { Udev()->monitor_unref(monitor); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// A null pointer becomes an empty string, because a std::string cannot be built from null.
std::string Text(const char* value) { return value ? value : ""; }

uint16_t HexId(const char* value) {
  if (!value) return 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(value, &end, 16);
  // Parses sysfs hex text: "046d" gives 0x046D, while text with no digits or a value above FFFF
  // gives 0.
  return end != value && parsed <= 0xFFFF ? static_cast<uint16_t>(parsed) : 0;
}

// Copies what the device says about itself and the USB device above it.
// Parents are borrowed references owned by the child.
DeviceInfo Describe(udev_device* device) {
  const UdevApi& api = *Udev();
  DeviceInfo info;
  info.subsystem = Text(api.device_get_subsystem(device));
  info.devType = Text(api.device_get_devtype(device));
  info.node = Text(api.device_get_devnode(device));
  info.sysPath = Text(api.device_get_syspath(device));
  info.sysName = Text(api.device_get_sysname(device));
  for (udev_list_entry* entry = api.device_get_properties_list_entry(device); entry;
       entry = api.list_entry_get_next(entry))
    info.properties[Text(api.list_entry_get_name(entry))] = Text(api.list_entry_get_value(entry));
  info.name = Text(api.device_get_sysattr_value(device, "name"));
  if (const char* index = api.device_get_sysattr_value(device, "index")) info.nodeIndex = std::atoi(index);
  if (info.name.empty() && info.subsystem == "input") {
    // Event nodes keep their name on the parent input device.
    if (udev_device* parent = api.device_get_parent_with_subsystem_devtype(device, "input", nullptr))
      info.name = Text(api.device_get_sysattr_value(parent, "name"));
  }

  // A device that is itself the USB device is read directly; otherwise the nearest usb_device
  // above it, if any, supplies vendor, product, serial and port, and its product string names the
  // device when nothing else did.
  udev_device* usb = info.devType == "usb_device"
                         ? device
                         : api.device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  if (usb) {
    info.usbVendorId = HexId(api.device_get_sysattr_value(usb, "idVendor"));
    info.usbProductId = HexId(api.device_get_sysattr_value(usb, "idProduct"));
    info.usbSerial = Text(api.device_get_sysattr_value(usb, "serial"));
    info.usbPort = Text(api.device_get_sysname(usb));
    if (info.name.empty()) info.name = Text(api.device_get_sysattr_value(usb, "product"));
  }
  if (udev_device* interface = api.device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface")) {
    const char* number = api.device_get_sysattr_value(interface, "bInterfaceNumber");
    // bInterfaceNumber is hex text, so "0a" gives 10.
    if (number) info.usbInterface = static_cast<int>(std::strtol(number, nullptr, 16));
  }
  return info;
}

class UdevWatch : public DeviceSource::Watch {
 public:
  UdevWatch(UdevPtr<udev> context, UdevPtr<udev_monitor> monitor, DeviceSource::Sink sink)
      : context_(std::move(context)), monitor_(std::move(monitor)), sink_(std::move(sink)),
        notifier_(Udev()->monitor_get_fd(monitor_.get()), QSocketNotifier::Read) {
    // No context object is given: the notifier is owned by this watch, so the lambda cannot run
    // after the watch is gone.
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Drain(); });
  }

 private:
  // Reads every change that is waiting; the socket is non-blocking.
  void Drain() {
    const UdevApi& api = *Udev();
    // monitor_receive_device returns null once nothing is waiting, which ends the loop; each
    // device received is released at the end of its iteration.
    while (UdevPtr<udev_device> device{api.monitor_receive_device(monitor_.get())}) {
      const std::string action = Text(api.device_get_action(device.get()));
      // "change", "bind", "unbind", "move" and "online" leave the device listed as it is.
      if (action == "add")
        sink_(DeviceChange::Arrived, Describe(device.get()));
      else if (action == "remove")
        sink_(DeviceChange::Removed, Describe(device.get()));
    }
  }

  // Declared before monitor_, so the monitor is released before the context it was made from.
  UdevPtr<udev> context_;
  UdevPtr<udev_monitor> monitor_;
  DeviceSource::Sink sink_;
  // Declared last, so it is destroyed first, before monitor_ releases the socket it watches.
  QSocketNotifier notifier_;
};

class UdevDeviceSource : public DeviceSource {
 public:
  std::vector<DeviceInfo> Enumerate(const std::vector<std::string>& subsystems) override {
    std::vector<DeviceInfo> devices;
    const UdevApi* loaded = Udev();
    if (!loaded) return devices;
    const UdevApi& api = *loaded;
    UdevPtr<udev> context{api.context_new()};
    if (!context) return devices;
    UdevPtr<udev_enumerate> enumeration{api.enumerate_new(context.get())};
    if (!enumeration) return devices;
    for (const std::string& subsystem : subsystems)
      api.enumerate_add_match_subsystem(enumeration.get(), subsystem.c_str());
    if (api.enumerate_scan_devices(enumeration.get()) < 0) return devices;
    for (udev_list_entry* entry = api.enumerate_get_list_entry(enumeration.get()); entry;
         entry = api.list_entry_get_next(entry)) {
      // Each entry's name is a sys path; one that cannot be opened as a device gives null and is
      // skipped.
      UdevPtr<udev_device> device{api.device_new_from_syspath(context.get(), api.list_entry_get_name(entry))};
      if (device) devices.push_back(Describe(device.get()));
    }
    // Sorting by sys path gives the same order at every call, whatever order the scan produced.
    std::sort(devices.begin(), devices.end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return a.sysPath < b.sysPath; });
    return devices;
  }

  std::unique_ptr<Watch> StartWatch(const std::vector<std::string>& subsystems, Sink sink) override {
    const UdevApi* loaded = Udev();
    if (!loaded) return nullptr;
    const UdevApi& api = *loaded;
    UdevPtr<udev> context{api.context_new()};
    if (!context) return nullptr;
    // "udev": events after udevd has named the node and filled the database.
    UdevPtr<udev_monitor> monitor{api.monitor_new_from_netlink(context.get(), "udev")};
    if (!monitor) return nullptr;
    // One rejected filter abandons the whole watch; an empty list adds no filter at all.
    for (const std::string& subsystem : subsystems)
      if (api.monitor_filter_add_match_subsystem_devtype(monitor.get(), subsystem.c_str(), nullptr) < 0)
        return nullptr;
    if (api.monitor_enable_receiving(monitor.get()) < 0) return nullptr;
    // The notifier needs a valid descriptor, so a monitor without one is refused here.
    if (api.monitor_get_fd(monitor.get()) < 0) return nullptr;
    return std::make_unique<UdevWatch>(std::move(context), std::move(monitor), std::move(sink));
  }
};

}  // namespace

std::shared_ptr<DeviceSource> MakeUdevDeviceSource() { return std::make_shared<UdevDeviceSource>(); }

}  // namespace platform
