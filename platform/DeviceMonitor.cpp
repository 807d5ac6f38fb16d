/*
 * Picks the device source that monitors use, and implements the monitor and a fake source for
 * tests. CurrentDeviceSource gives the source a ScopedDeviceSource installed, or else one udev
 * source shared by the process. A DeviceMonitor fixes that source when it is made and starts a
 * watch whose sink calls OnChange. It fills known_ from enumeration and arrivals, so that a
 * removal can report what was last seen. FakeDeviceSource keeps its devices and live watches under
 * one mutex; each watch queues the changes that match its subsystems and posts itself one message
 * per change, so its sink runs on the watch's thread.
 */
#include "platform/DeviceMonitor.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/EventTarget.h"
#include "platform/UdevDeviceSource.h"

namespace platform {
namespace {

std::mutex g_sourceMutex;
// Null while no test source is installed; read and swapped only under g_sourceMutex.
std::shared_ptr<DeviceSource> g_installedSource;

bool InSubsystems(const std::vector<std::string>& subsystems, const std::string& subsystem) {
  return std::find(subsystems.begin(), subsystems.end(), subsystem) != subsystems.end();
}

}  // namespace

// Uses find rather than operator[], so an absent key gives an empty string and leaves the map as
// it was.
std::string DeviceInfo::Property(const std::string& key) const {
  const auto found = properties.find(key);
  return found == properties.end() ? std::string() : found->second;
}

std::shared_ptr<DeviceSource> CurrentDeviceSource() {
  {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    if (g_installedSource) return g_installedSource;
  }
  // Built only on the first call that finds no installed source, once for the process; the lock is
  // already released here.
  static const std::shared_ptr<DeviceSource> machine = MakeUdevDeviceSource();
  return machine;
}

ScopedDeviceSource::ScopedDeviceSource(std::shared_ptr<DeviceSource> source) {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  // Each scope keeps the source it displaced and its destructor puts that one back, so scopes
  // ended in reverse order restore each source in turn.
  previous_ = std::exchange(g_installedSource, std::move(source));
}

ScopedDeviceSource::~ScopedDeviceSource() {
  std::lock_guard<std::mutex> lock(g_sourceMutex);
  g_installedSource = std::move(previous_);
}

// ---------------------------------------------------------------------------

DeviceMonitor::DeviceMonitor(std::vector<std::string> subsystems, Listener listener)
    : subsystems_(std::move(subsystems)), listener_(std::move(listener)), source_(CurrentDeviceSource()) {
  // The sink captures this, so the watch must stop before the members OnChange touches are gone. A
  // null watch means enumeration only.
  watch_ = source_->StartWatch(subsystems_, [this](DeviceChange change, const DeviceInfo& device) {
    OnChange(change, device);
  });
}

// Explicit, because members are destroyed in reverse order and known_ would go before watch_;
// without the reset, a late sink call could touch a destroyed map.
DeviceMonitor::~DeviceMonitor() { watch_.reset(); }

std::vector<DeviceInfo> DeviceMonitor::Enumerate() {
  std::vector<DeviceInfo> devices = source_->Enumerate(subsystems_);
  // Entries are replaced by sys path but never dropped here, so a device gone since an earlier
  // call stays known until its removal arrives.
  for (const DeviceInfo& device : devices) known_[device.sysPath] = device;
  return devices;
}

void DeviceMonitor::OnChange(DeviceChange change, const DeviceInfo& device) {
  if (change == DeviceChange::Arrived) {
    known_[device.sysPath] = device;
    if (listener_) listener_(change, device);
    return;
  }
  // A removal record may be sparse; the fake's Unplug carries only subsystem and sys path. When
  // the device was seen before, the listener gets that full record and the entry is dropped.
  // Unknown devices are passed on as they came.
  DeviceInfo removed = device;
  const auto found = known_.find(device.sysPath);
  if (found != known_.end()) {
    removed = std::move(found->second);
    known_.erase(found);
  }
  if (listener_) listener_(change, removed);
}

// ---------------------------------------------------------------------------

// One watch of the fake machine: changes are queued here by any thread and
// handed to the sink on the watch's thread through its event target.
class FakeDeviceSource::FakeWatch : public DeviceSource::Watch {
 public:
  FakeWatch(FakeDeviceSource* source, std::vector<std::string> subsystems, Sink sink)
      : source_(source), subsystems_(std::move(subsystems)), sink_(std::move(sink)),
        target_([this](uint32_t, uintptr_t, intptr_t) {
          // The message number is ignored. Each message hands over at most one queued change.
          DeliverQueued();
          return intptr_t{0};
        }) {}

  ~FakeWatch() override {
    // Report holds the same lock while it calls Queue, so once this returns no Queue can reach
    // this watch. The source must outlive it, as a monitor's source_ does.
    std::lock_guard<std::mutex> lock(source_->mutex_);
    auto& watches = source_->watches_;
    watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
  }

  // Called with the source's lock held, so the watch cannot go away meanwhile.
  void Queue(DeviceChange change, const DeviceInfo& device) {
    // Filtering here lets Report hand every change to every watch.
    if (!InSubsystems(subsystems_, device.subsystem)) return;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      queue_.emplace_back(change, device);
    }
    target_.Post(kUserMessage);
  }

 private:
  // One change per message, so changes keep their order between other events.
  void DeliverQueued() {
    // The change is moved out under the lock and the sink is called after the lock is released. A
    // sink that plugs or unplugs reaches Queue on this watch, and that would otherwise lock
    // queueMutex_ twice.
    std::pair<DeviceChange, DeviceInfo> next;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    sink_(next.first, next.second);
  }

  FakeDeviceSource* source_;
  const std::vector<std::string> subsystems_;
  Sink sink_;
  std::mutex queueMutex_;
  std::deque<std::pair<DeviceChange, DeviceInfo>> queue_;
  // Declared last, so it is destroyed first, and undelivered messages go before the queue and sink
  // do.
  EventTarget target_;
};

FakeDeviceSource::FakeDeviceSource() = default;

FakeDeviceSource::~FakeDeviceSource() = default;

void FakeDeviceSource::Preload(DeviceInfo device) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeps one entry per sys path.
  devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                [&](const DeviceInfo& d) { return d.sysPath == device.sysPath; }),
                 devices_.end());
  devices_.push_back(std::move(device));
}

void FakeDeviceSource::Plug(DeviceInfo device) {
  // Passes a copy, so device is still whole for Report. The two locks are taken one after the
  // other, so a concurrent Enumerate may list the device before the watches hear of it.
  Preload(device);
  Report(DeviceChange::Arrived, device);
}

void FakeDeviceSource::Unplug(const std::string& sysPath) {
  DeviceInfo removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const DeviceInfo& d) { return d.sysPath == sysPath; });
    if (found == devices_.end()) return;
    // The subsystem is kept so that the watches' subsystem filters still match.
    removed.subsystem = found->subsystem;
    removed.sysPath = found->sysPath;
    devices_.erase(found);
  }
  // Called outside the lock because Report takes mutex_ itself, and std::mutex cannot be locked
  // twice by one thread.
  Report(DeviceChange::Removed, removed);
}

void FakeDeviceSource::Report(DeviceChange change, const DeviceInfo& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FakeWatch* watch : watches_) watch->Queue(change, device);
}

std::vector<DeviceInfo> FakeDeviceSource::Enumerate(const std::vector<std::string>& subsystems) {
  std::vector<DeviceInfo> devices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const DeviceInfo& device : devices_)
      if (InSubsystems(subsystems, device.subsystem)) devices.push_back(device);
  }
  // Gives the order by sys path that DeviceSource promises.
  std::stable_sort(devices.begin(), devices.end(),
                   [](const DeviceInfo& a, const DeviceInfo& b) { return a.sysPath < b.sysPath; });
  return devices;
}

std::unique_ptr<DeviceSource::Watch> FakeDeviceSource::StartWatch(const std::vector<std::string>& subsystems,
                                                                  Sink sink) {
  auto watch = std::make_unique<FakeWatch>(this, subsystems, std::move(sink));
  std::lock_guard<std::mutex> lock(mutex_);
  // Registered only now, so changes reported before this call never reach this watch.
  watches_.push_back(watch.get());
  return watch;
}

}  // namespace platform
