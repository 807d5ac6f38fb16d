/*
 * Keeps a manager's camera and microphone lists in step with the system's devices. Present
 * enumerates video4linux and sound devices, adds the virtual pair when enabled, and keeps only
 * capture nodes. AppendArrivals lists and reports the new ones. Arrivals only start a RescanTimer,
 * so a burst leads to one enumeration. Any other monitor change runs DropRemovedDevices at once,
 * which reports and drops vanished devices and renumbers the DeviceIndexSlot of every open handle.
 * Handles join and leave those open lists through OpenSlot and CloseSlot under the list's lock.
 */
#include "capture/DeviceManager.h"

#include <QCoreApplication>
#include <algorithm>
#include <cwctype>

#include "capture/DeviceNames.h"
#include "capture/v4l2/V4l2Device.h"
#include "capture/v4l2/VideoPort.h"
#include "capture/virtual/VirtualDevices.h"
#include "platform/Application.h"
#include "platform/EventTarget.h"

namespace tq::capture {
namespace {

constexpr uint32_t kRescanTimerId = 1;

std::mutex g_timerFactoryMutex;
// Read once per manager, at creation, under g_timerFactoryMutex; an empty function means the
// owner's own timer is used.
RescanTimerFactory g_timerFactory;

// The rescan timer on the manager's own event target.
class OwnerRescanTimer : public RescanTimer {
 public:
  explicit OwnerRescanTimer(platform::EventTarget& owner) : owner_(owner) {}
  void Start(int delayMs) override { owner_.SetTimer(kRescanTimerId, delayMs); }
  void Stop() override { owner_.KillTimer(kRescanTimerId); }

 private:
  platform::EventTarget& owner_;
};

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
         });
}

bool Listed(const std::vector<CaptureDevice>& list, const std::wstring& path) {
  return std::any_of(list.begin(), list.end(), [&](const CaptureDevice& d) { return SamePath(d.path, path); });
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A video node that captures frames; UVC cameras add a metadata node beside
// each video node, which is left out.
bool IsCameraNode(const platform::DeviceInfo& device) {
  // The node must exist and be named video*. UVC metadata nodes also pass this test, so the
  // capability check below is still needed.
  if (device.subsystem != "video4linux" || device.node.empty() || !StartsWith(device.sysName, "video")) return false;
  const std::string capabilities = device.Property("ID_V4L_CAPABILITIES");
  // The udev capability property is used when present; otherwise the node is opened and asked
  // directly.
  if (!capabilities.empty()) return capabilities.find(":capture:") != std::string::npos;
  std::unique_ptr<VideoPort> port = OpenVideoPort(device.node);
  return port && IsVideoCaptureNode(*port);
}

// An ALSA capture PCM: "pcmC<card>D<device>c".
bool IsCapturePcm(const platform::DeviceInfo& device) {
  // back() is reached only after the "pcmC" prefix matched, so the name is never empty. "pcmC1D0c"
  // passes; "pcmC1D0p", a playback PCM, does not.
  return device.subsystem == "sound" && !device.node.empty() && StartsWith(device.sysName, "pcmC") &&
         device.sysName.back() == 'c';
}

struct PresentDevices {
  std::vector<CaptureDevice> video;
  std::vector<CaptureDevice> audio;
};

PresentDevices Present(platform::DeviceMonitor& monitor) {
  PresentDevices present;
  std::vector<platform::DeviceInfo> devices = monitor.Enumerate();
  // Virtual devices are added after the real ones and go through the same filters.
  if (VirtualDevicesEnabled()) {
    devices.push_back(VirtualCameraInfo());
    devices.push_back(VirtualMicrophoneInfo());
  }
  for (platform::DeviceInfo& device : devices) {
    if (IsCameraNode(device)) {
      std::wstring path = VideoDevicePath(device), name = DeviceDisplayName(device);
      present.video.push_back({std::move(device), std::move(path), std::move(name)});
    } else if (IsCapturePcm(device)) {
      std::wstring path = AudioDevicePath(device), name = DeviceDisplayName(device);
      present.audio.push_back({std::move(device), std::move(path), std::move(name)});
    }
  }
  return present;
}

// The callback is optional. Callers hold no list lock here, so it may read the lists.
void Report(TqDeviceMgrRec* manager, int32_t type, size_t index, int32_t event) {
  if (manager->callback) manager->callback(manager, type, static_cast<int32_t>(index), event, manager->user);
}

// New devices go to the end of their list, video before audio; listed ones
// keep their index.
void AppendArrivals(TqDeviceMgrRec* manager, std::vector<CaptureDevice>& present, std::vector<CaptureDevice>& list,
                    std::mutex& lock, int32_t type) {
  // Entries are moved out of `present`. The index is taken under the lock, and the report is made
  // only after the lock is released.
  for (CaptureDevice& device : present) {
    if (Listed(list, device.path)) continue;
    size_t index;
    {
      std::lock_guard<std::mutex> guard(lock);
      list.push_back(std::move(device));
      index = list.size() - 1;
    }
    Report(manager, type, index, TQ_DEVICE_ARRIVED);
  }
}

void EnumerateCaptureDevices(TqDeviceMgrRec* manager) {
  PresentDevices present = Present(*manager->monitor);
  AppendArrivals(manager, present.video, manager->videoDevices, manager->videoLock, TQ_DEVICE_VIDEO);
  AppendArrivals(manager, present.audio, manager->audioDevices, manager->audioLock, TQ_DEVICE_AUDIO);
}

// Every listed device that is no longer present is reported while it still
// holds its index, then leaves the list; the open handles follow.
void DropGone(TqDeviceMgrRec* manager, const std::vector<CaptureDevice>& present, std::vector<CaptureDevice>& list,
              std::vector<DeviceIndexSlot*>& open, std::mutex& lock, int32_t type) {
  // `i` advances only when the entry stays, because erase shifts the next entry into place. For
  // [A,B,C] with B gone, index 1 is reported removed, a slot at 1 becomes -1 and a slot at 2
  // becomes 1; C is then checked at index 1.
  for (size_t i = 0; i < list.size();) {
    if (Listed(present, list[i].path)) {
      ++i;
      continue;
    }
    Report(manager, type, i, TQ_DEVICE_REMOVED);
    // The guard lasts to the end of this iteration, so the next Report again runs unlocked.
    std::lock_guard<std::mutex> guard(lock);
    const auto gone = static_cast<int32_t>(i);
    for (DeviceIndexSlot* slot : open) {
      std::lock_guard<std::mutex> slotGuard(slot->lock);
      if (slot->index == gone)
        slot->index = -1;
      else if (slot->index > gone)
        --slot->index;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void DropRemovedDevices(TqDeviceMgrRec* manager) {
  const PresentDevices present = Present(*manager->monitor);
  DropGone(manager, present.video, manager->videoDevices, manager->openCameras, manager->videoLock, TQ_DEVICE_VIDEO);
  DropGone(manager, present.audio, manager->audioDevices, manager->openMikes, manager->audioLock, TQ_DEVICE_AUDIO);
}

// The device is copied under the lock, so the caller keeps a snapshot that later removals cannot
// change.
bool CopyListed(std::mutex& lock, const std::vector<CaptureDevice>& list, uint32_t index, CaptureDevice& out) {
  std::lock_guard<std::mutex> guard(lock);
  if (index >= list.size()) return false;
  out = list[index];
  return true;
}

TqResult OpenSlot(TqDeviceMgrRec& manager, std::mutex& lock, const std::vector<CaptureDevice>& list,
                  std::vector<DeviceIndexSlot*>& open, uint32_t index, DeviceIndexSlot& slot,
                  const OpenOnDevice& openDevice) {
  // The lock is held through `openDevice` and registration, so no removal can shift indexes in
  // between. `openDevice` must not take this list's lock, because std::mutex is not recursive.
  std::lock_guard<std::mutex> guard(lock);
  if (index >= list.size()) return TQ_E_BAD_ARGUMENT;
  const CaptureDevice& device = list[index];
  // On failure the slot is not registered and keeps its previous index.
  if (TqResult r = openDevice(device, FindCameraModel(manager.models, device.path))) return r;
  {
    std::lock_guard<std::mutex> slotGuard(slot.lock);
    slot.index = static_cast<int32_t>(index);
  }
  // Only a pointer is kept, so the slot must outlive its entry until CloseSlot removes it.
  open.push_back(&slot);
  return TQ_OK;
}

void CloseSlot(std::mutex& lock, std::vector<DeviceIndexSlot*>& open, DeviceIndexSlot& slot) {
  std::lock_guard<std::mutex> guard(lock);
  // Removes every entry for this slot and does nothing when the slot was never registered.
  open.erase(std::remove(open.begin(), open.end(), &slot), open.end());
}

}  // namespace

ScopedRescanTimerFactory::ScopedRescanTimerFactory(RescanTimerFactory factory) {
  std::lock_guard<std::mutex> lock(g_timerFactoryMutex);
  // Only managers created afterwards use the factory; existing managers keep their timer.
  g_timerFactory = std::move(factory);
}

ScopedRescanTimerFactory::~ScopedRescanTimerFactory() {
  std::lock_guard<std::mutex> lock(g_timerFactoryMutex);
  g_timerFactory = nullptr;
}

TqResult CreateDeviceManager(DeviceNotifyProc callback, void* user, TqDeviceMgrRec** out) {
  // Hot-plug reports and the removal rules need the thread's event loop; a
  // manager that could follow nothing and never be destroyed is refused.
  if (!platform::HasApplication()) return TQ_E_DEVICE;
  auto manager = std::make_unique<TqDeviceMgrRec>();
  TqDeviceMgrRec* raw = manager.get();
  // The timer is killed before enumerating, so each Start leads to at most one rescan. This path
  // only adds devices; removals come from the monitor.
  raw->owner = std::make_unique<platform::EventTarget>([raw](uint32_t message, uintptr_t id, intptr_t) -> intptr_t {
    if (message == platform::kTimerMessage && id == kRescanTimerId) {
      raw->owner->KillTimer(kRescanTimerId);
      EnumerateCaptureDevices(raw);
    }
    return 0;
  });
  {
    std::lock_guard<std::mutex> lock(g_timerFactoryMutex);
    // A test timer fires straight into enumeration, skipping the owner's timer message.
    if (g_timerFactory) raw->rescan = g_timerFactory([raw] { EnumerateCaptureDevices(raw); });
  }
  if (!raw->rescan) raw->rescan = std::make_unique<OwnerRescanTimer>(*raw->owner);
  // The table is copied once, so all of this manager's model lookups use the same table.
  raw->models = KnownCameraModels();
  raw->monitor = std::make_unique<platform::DeviceMonitor>(
      std::vector<std::string>{"video4linux", "sound"},
      [raw](platform::DeviceChange change, const platform::DeviceInfo&) {
        // A burst of arrivals (a camera brings its video, metadata, sound and
        // input nodes) leads to one rescan a second after the last of them.
        if (change == platform::DeviceChange::Arrived)
          raw->rescan->Start(kRescanDelayMs);
        else
          DropRemovedDevices(raw);
      });
  // Callback and user are set before the first enumeration, so each device present at creation is
  // reported as an arrival before `*out` is written.
  raw->callback = callback;
  raw->user = user;
  EnumerateCaptureDevices(raw);
  *out = manager.release();
  return TQ_OK;
}

TqResult DestroyDeviceManager(TqDeviceMgrRec* manager) {
  // Checked first so that a call on another thread changes nothing.
  if (!manager->owner->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  {
    // scoped_lock takes both locks without risk of deadlock from lock order.
    std::scoped_lock lock(manager->videoLock, manager->audioLock);
    if (!manager->openCameras.empty() || !manager->openMikes.empty()) return TQ_E_CHILDREN_OPEN;
  }
  // The monitor goes first so no change callback can start a rescan. The timer goes next because
  // it refers to `owner`, and the owner last, since its handler uses the record.
  manager->monitor.reset();
  manager->rescan.reset();
  manager->owner.reset();
  delete manager;
  return TQ_OK;
}

bool ListedVideoDevice(TqDeviceMgrRec& manager, uint32_t index, CaptureDevice& out) {
  return CopyListed(manager.videoLock, manager.videoDevices, index, out);
}

bool ListedAudioDevice(TqDeviceMgrRec& manager, uint32_t index, CaptureDevice& out) {
  return CopyListed(manager.audioLock, manager.audioDevices, index, out);
}

int32_t ListedCount(TqDeviceMgrRec& manager, int32_t type) {
  std::mutex& lock = type == TQ_DEVICE_VIDEO ? manager.videoLock : manager.audioLock;
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int32_t>(type == TQ_DEVICE_VIDEO ? manager.videoDevices.size() : manager.audioDevices.size());
}

TqResult OpenCameraSlot(TqDeviceMgrRec& manager, uint32_t index, DeviceIndexSlot& slot, const OpenOnDevice& open) {
  return OpenSlot(manager, manager.videoLock, manager.videoDevices, manager.openCameras, index, slot, open);
}

TqResult OpenMikeSlot(TqDeviceMgrRec& manager, uint32_t index, DeviceIndexSlot& slot, const OpenOnDevice& open) {
  return OpenSlot(manager, manager.audioLock, manager.audioDevices, manager.openMikes, index, slot, open);
}

void CloseCameraSlot(TqDeviceMgrRec& manager, DeviceIndexSlot& slot) {
  CloseSlot(manager.videoLock, manager.openCameras, slot);
}

void CloseMikeSlot(TqDeviceMgrRec& manager, DeviceIndexSlot& slot) {
  CloseSlot(manager.audioLock, manager.openMikes, slot);
}

}  // namespace tq::capture
