#pragma once
// Devices of the machine, listed and followed as they come and go: the
// stand-in for device enumeration and device-change notifications.
//
// A DeviceMonitor is made for a set of kernel subsystems ("video4linux",
// "sound", "hidraw", "tty", "usb", "input", ...). It belongs to the thread
// that creates it, which must run a Qt event loop (or pump events) for
// changes to arrive. Enumerate() and the listener run on that thread only;
// the listener is called once per arrival or removal, in the order the
// kernel reported them, and must not destroy the monitor. Destroying the monitor (on its thread) stops the
// watch at once: no listener call happens afterwards, also not for changes
// that were already queued.
//
// Devices come from a DeviceSource: normally the machine itself (libudev:
// enumeration from sysfs, changes from the udev netlink monitor watched with
// a QSocketNotifier), in tests a FakeDeviceSource installed with
// ScopedDeviceSource, so that arrivals and removals can be injected without
// hardware. A monitor takes the source that is installed when it is made.
// To list devices once, from any thread and without a watch, ask
// CurrentDeviceSource()->Enumerate(...).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// One device as the kernel describes it. Everything is copied out when the
// device is seen, so a removal still carries what its arrival carried.
struct DeviceInfo {
  std::string subsystem;  // "video4linux", "sound", "hidraw", ...
  std::string devType;    // udev device type ("usb_device", "usb_interface", ...); often empty
  std::string node;       // "/dev/video0"; empty for devices without a node
  std::string sysPath;    // "/sys/devices/..."; identifies the device
  std::string sysName;    // last part of the sys path ("video0", "pcmC1D0c")
  std::string name;       // the device's "name" attribute, else the USB product text
  int nodeIndex = -1;     // the "index" attribute: which node of one interface (video nodes)
  // Of the USB device the node belongs to; all empty / 0 when it is not on USB.
  uint16_t usbVendorId = 0;
  uint16_t usbProductId = 0;
  std::string usbSerial;     // the device's serial number text, often empty
  std::string usbPort;       // bus and port path ("1-2.3"): stable while it stays in that port
  int usbInterface = -1;     // interface number the node belongs to, -1 when unknown
  std::map<std::string, std::string> properties;  // udev properties (ID_..., DEVNAME, MAJOR, ...)

  // A property's value, or "" when it is absent.
  std::string Property(const std::string& key) const;
};

enum class DeviceChange { Arrived, Removed };

// Where devices come from. Sources are shared between monitors; their
// functions are called on the monitor's thread.
class DeviceSource {
 public:
  using Sink = std::function<void(DeviceChange, const DeviceInfo&)>;
  // Changes reach the sink on the thread that started the watch, until the
  // watch is destroyed (on that thread).
  class Watch {
   public:
    virtual ~Watch() = default;
  };

  virtual ~DeviceSource() = default;
  // The devices present in the given subsystems, ordered by sys path.
  virtual std::vector<DeviceInfo> Enumerate(const std::vector<std::string>& subsystems) = 0;
  // Null when changes cannot be followed (no udev monitor on this machine).
  virtual std::unique_ptr<Watch> StartWatch(const std::vector<std::string>& subsystems, Sink sink) = 0;
};

// The source that monitors made now use: the installed test source, else the
// machine's.
std::shared_ptr<DeviceSource> CurrentDeviceSource();

class DeviceMonitor {
 public:
  using Listener = std::function<void(DeviceChange change, const DeviceInfo& device)>;

  // Starts watching the subsystems at once; `listener` may be null.
  DeviceMonitor(std::vector<std::string> subsystems, Listener listener);
  ~DeviceMonitor();
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // The devices present now, ordered by sys path. Owner thread.
  std::vector<DeviceInfo> Enumerate();
  // Whether changes are followed (false: enumeration only).
  bool Watching() const { return watch_ != nullptr; }

 private:
  void OnChange(DeviceChange change, const DeviceInfo& device);

  std::vector<std::string> subsystems_;
  Listener listener_;
  std::shared_ptr<DeviceSource> source_;
  std::unique_ptr<DeviceSource::Watch> watch_;
  // What was last seen of each device, so that a removal (whose device is
  // gone from sysfs) still reports its USB ids, port and node.
  std::map<std::string, DeviceInfo> known_;
};

// Test seam: a machine whose devices the test sets. Plug and Unplug may be
// called from any thread; the change reaches every watch on the watch's own
// thread through its event loop, as udev changes do.
class FakeDeviceSource : public DeviceSource {
 public:
  FakeDeviceSource();
  ~FakeDeviceSource() override;

  // Adds (or replaces, by sys path) a device and reports its arrival.
  void Plug(DeviceInfo device);
  // Removes the device with that sys path and reports its removal (the
  // report carries only the sys path and subsystem: monitors fill the rest
  // from what they saw). Unknown sys paths are ignored.
  void Unplug(const std::string& sysPath);
  // Adds a device without reporting it, as if it had been there all along.
  void Preload(DeviceInfo device);

  std::vector<DeviceInfo> Enumerate(const std::vector<std::string>& subsystems) override;
  std::unique_ptr<Watch> StartWatch(const std::vector<std::string>& subsystems, Sink sink) override;

 private:
  class FakeWatch;
  void Report(DeviceChange change, const DeviceInfo& device);

  std::mutex mutex_;
  std::vector<DeviceInfo> devices_;
  std::vector<FakeWatch*> watches_;
};

// Installs a source for monitors made while it lives, then restores the
// previous one. Tests only.
class ScopedDeviceSource {
 public:
  explicit ScopedDeviceSource(std::shared_ptr<DeviceSource> source);
  ~ScopedDeviceSource();
  ScopedDeviceSource(const ScopedDeviceSource&) = delete;
  ScopedDeviceSource& operator=(const ScopedDeviceSource&) = delete;

 private:
  std::shared_ptr<DeviceSource> previous_;
};

}  // namespace platform
