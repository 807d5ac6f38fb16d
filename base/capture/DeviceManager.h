#pragma once
// The record behind TqDeviceMgr: the listed cameras and microphones, the
// handles open on them, and the device monitor that keeps the lists
// current.
//
// The lists change only on the manager's own thread (on creation, on a
// rescan 1 s after the last arrival, and at once on a removal); other
// threads read them and add or remove open handles under the list's lock.
// Reports go to the callback on the manager's thread with no lock held.
// During a removal the list lock is taken before each handle's own lock
// (the only nesting).
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TqBase.h"
#include "capture/CameraModels.h"
#include "platform/DeviceMonitor.h"

namespace platform {
class EventTarget;
}

namespace tq::capture {

// The device index of an open camera or microphone, which the manager
// lowers when an earlier device goes and sets to -1 when its own goes.
struct DeviceIndexSlot {
  mutable std::mutex lock;
  int32_t index = -1;

  int32_t Read() const {
    std::lock_guard<std::mutex> guard(lock);
    return index;
  }
};

// One listed device. Entries are copied out of the list by readers.
struct CaptureDevice {
  platform::DeviceInfo info;
  std::wstring path;  // identity, compared without regard to case
  std::wstring name;
};

// The rescan timer's clock (test seam): a one-shot timer that calls `fire`
// on the manager's thread; Start restarts a pending wait.
class RescanTimer {
 public:
  virtual ~RescanTimer() = default;
  virtual void Start(int delayMs) = 0;
  virtual void Stop() = 0;
};
using RescanTimerFactory = std::function<std::unique_ptr<RescanTimer>(std::function<void()> fire)>;
// Managers made while it lives take their timer from `factory`.
class ScopedRescanTimerFactory {
 public:
  explicit ScopedRescanTimerFactory(RescanTimerFactory factory);
  ~ScopedRescanTimerFactory();
  ScopedRescanTimerFactory(const ScopedRescanTimerFactory&) = delete;
  ScopedRescanTimerFactory& operator=(const ScopedRescanTimerFactory&) = delete;
};

inline constexpr int kRescanDelayMs = 1000;

}  // namespace tq::capture

struct TqDeviceMgrRec {
  // Video: the camera list and the open cameras; audio: the microphones.
  std::mutex videoLock;
  std::mutex audioLock;
  std::unique_ptr<platform::EventTarget> owner;  // the manager's thread and its timer
  std::unique_ptr<tq::capture::RescanTimer> rescan;
  std::unique_ptr<platform::DeviceMonitor> monitor;
  tq::capture::CameraModelTable models;
  DeviceNotifyProc callback = nullptr;
  void* user = nullptr;
  std::vector<tq::capture::CaptureDevice> videoDevices;
  std::vector<tq::capture::DeviceIndexSlot*> openCameras;
  std::vector<tq::capture::CaptureDevice> audioDevices;
  std::vector<tq::capture::DeviceIndexSlot*> openMikes;
};

namespace tq::capture {

// TqCreateDeviceMgr after the common checks: reports the devices present,
// then writes the handle. 13: no event loop on this thread.
TqResult CreateDeviceManager(DeviceNotifyProc callback, void* user, TqDeviceMgrRec** out);
// 6 not the manager's thread; 10 handles still open; else frees it.
TqResult DestroyDeviceManager(TqDeviceMgrRec* manager);

// Copies of one listed device under its list's lock; false when the index
// is outside the list.
bool ListedVideoDevice(TqDeviceMgrRec& manager, uint32_t index, CaptureDevice& out);
bool ListedAudioDevice(TqDeviceMgrRec& manager, uint32_t index, CaptureDevice& out);
int32_t ListedCount(TqDeviceMgrRec& manager, int32_t type);

// Runs `open` under the list's lock for the device at `index`; when it
// succeeds the slot joins the open list with that index. 3 when the index
// is outside the list; otherwise `open`'s result. For cameras here and for
// microphones (whose record keeps a DeviceIndexSlot of its own).
using OpenOnDevice = std::function<TqResult(const CaptureDevice& device, const CameraModelInfo& model)>;
TqResult OpenCameraSlot(TqDeviceMgrRec& manager, uint32_t index, DeviceIndexSlot& slot, const OpenOnDevice& open);
TqResult OpenMikeSlot(TqDeviceMgrRec& manager, uint32_t index, DeviceIndexSlot& slot, const OpenOnDevice& open);
// Removes a destroyed handle's slot from the open list.
void CloseCameraSlot(TqDeviceMgrRec& manager, DeviceIndexSlot& slot);
void CloseMikeSlot(TqDeviceMgrRec& manager, DeviceIndexSlot& slot);

}  // namespace tq::capture
