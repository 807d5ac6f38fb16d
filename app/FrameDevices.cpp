// The main window's cameras and microphones: camera groups follow the
// cameras present, at most one camera streams into the viewer, and the
// microphone list keeps one entry per audio device in device-index order.
#include <algorithm>
#include <mutex>

#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/recording/RecordControl.h"

namespace scanner {
namespace {

// Device types and events share the values 1 and 2; each pair is compared only against its own
// parameter.
enum { kVideo = 1, kAudio = 2, kArrival = 1, kRemoval = 2 };

struct CameraRole {
  int32_t role;
  const char* group;
  const char* option;
};
// Each role is a single bit. The group is the toolbar layout shown while a camera of that role is
// present, and the option is the control that opens one.
constexpr CameraRole kRoles[] = {
    {1, "doc_setting_layout", "doc_setting"},
    {2, "customer_setting_layout", "customer_setting"},
    {4, "scene_setting_layout", "scene_setting"},
};

const CameraRole* FindRole(int32_t role) {
  for (const CameraRole& entry : kRoles)
    if (entry.role == role) return &entry;
  return nullptr;  // several bits or none: no group
}

}  // namespace

// These counts are kept by VideoArrived and VideoRemoved; any other value, including a combination
// of bits, counts zero.
int32_t FrameWnd::CameraCount(int32_t role) const {
  switch (role) {
    case 1: return docCameras_;
    case 2: return customerCameras_;
    case 4: return sceneCameras_;
    default: return 0;
  }
}

void FrameWnd::DeviceChanged(Handle manager, int32_t type, int32_t index, int32_t event) {
  // Inside the manager's creation the handle has not been handed back yet.
  deviceMgr_ = manager;
  if (type == kVideo && event == kArrival) VideoArrived(manager, index);
  else if (type == kVideo && event == kRemoval) VideoRemoved(manager, index);
  else if (type == kAudio && event == kArrival) AudioArrived(manager, index);
  else if (type == kAudio && event == kRemoval) AudioRemoved(index);
}

void FrameWnd::VideoArrived(Handle manager, int32_t index) {
  int32_t role = 0;
  if (sdk_.GetDeviceCameraRole(manager, index, &role) == TQ_OK) {
    if (const CameraRole* entry = FindRole(role)) {
      // FindRole has already limited role to 1, 2 or 4, so anything other than 1 or 2 here is 4.
      int32_t* count = role == 1 ? &docCameras_ : role == 2 ? &customerCameras_ : &sceneCameras_;
      // Only the first camera of a role shows its group; a second document camera raises the count
      // to 2 and leaves the layout as it is.
      if (++*count == 1) {
        ShowToolGroup(entry->group, entry->option);
        UpdateLayout();
      }
    }
  }
  // While nothing streams, each arrival retries the stored role. A stored value of 0 or less opens
  // nothing.
  if (!camera_) {
    const int32_t stored = ReadCameraRole();
    if (stored > 0) OpenCamera(stored);
  }
}

void FrameWnd::VideoRemoved(Handle manager, int32_t index) {
  int32_t cameraIndex = -1;
  // When the streaming camera's own device goes, OpenCamera(0) closes it and ends any recording
  // before the counts change.
  if (camera_ && sdk_.GetCameraIndex(camera_, &cameraIndex) == TQ_OK && cameraIndex == index) OpenCamera(0);
  int32_t role = 0;
  if (sdk_.GetDeviceCameraRole(manager, index, &role) != TQ_OK) return;
  const CameraRole* entry = FindRole(role);
  if (!entry) return;
  int32_t* count = role == 1 ? &docCameras_ : role == 2 ? &customerCameras_ : &sceneCameras_;
  // The count > 0 guard keeps a removal that was never counted from going below zero. The group is
  // hidden only when its last camera goes.
  if (*count > 0 && --*count == 0) {
    skin_.SetEnabled(entry->option, false);
    skin_.SetVisible(entry->group, false);
    UpdateLayout();
  }
}

void FrameWnd::AudioArrived(Handle manager, int32_t index) {
  Handle mike = nullptr;
  // The insert below happens whatever CreateMike returns, so positions keep matching device
  // indexes.
  sdk_.CreateMike(manager, index, &mike);
  std::vector<Handle>& mikes = options_.Mikes();
  // Positions must stay equal to device indexes; arrivals are appended.
  mikes.insert(mikes.begin() + std::clamp<int32_t>(index, 0, static_cast<int32_t>(mikes.size())), mike);
  // A microphone arriving while none is selected becomes the selected one.
  const bool selected = options_.GetMikeIndex() == -1;
  if (selected) options_.SetMikeIndex(index);
  if (tools_) tools_->MikeArrived(mike, selected, index);
}

void FrameWnd::AudioRemoved(int32_t index) {
  std::vector<Handle>& mikes = options_.Mikes();
  if (index < 0 || index >= static_cast<int32_t>(mikes.size())) return;
  const int32_t selected = options_.GetMikeIndex();
  // For example, with 3 selected and device 1 removed, the selection becomes 2.
  if (selected == index) options_.SetMikeIndex(-1);
  else if (selected > index) options_.SetMikeIndex(selected - 1);  // it moves down with its device
  if (tools_) tools_->MikeRemoved(index, selected == index);
  // Listeners hear of the removal while the handle is still alive, so they can still match it.
  if (recording_) recording_->MikeRemoved(mikes[index]);
  sdk_.DestroyMike(mikes[index]);
  mikes.erase(mikes.begin() + index);
}

bool FrameWnd::OpenCamera(int32_t role) {
  if (recording_) recording_->Stop();
  if (camera_) {
    sdk_.CloseCameraStream(camera_);
    sdk_.ClearViewerImage(viewer_);
    sdk_.DestroyCamera(camera_);
    camera_ = nullptr;
  }
  // All role options are cleared before the new open, so a failed open leaves none selected and
  // format and property disabled.
  for (const CameraRole& entry : kRoles) skin_.SetSelected(entry.option, false, false);
  skin_.SetEnabled("format", false);
  skin_.SetEnabled("property", false);
  // Role 0 only closes the current camera and reports success.
  if (role == 0) return true;

  int32_t count = 0;
  sdk_.GetDeviceCount(deviceMgr_, kVideo, &count);
  // The loop stops at the first device of the requested role that can be created; devices that
  // fail are skipped.
  for (int32_t index = 0; index < count && !camera_; ++index) {
    int32_t deviceRole = 0;
    if (sdk_.GetDeviceCameraRole(deviceMgr_, index, &deviceRole) != TQ_OK || deviceRole != role) continue;
    Handle camera = nullptr;
    if (sdk_.CreateCamera(deviceMgr_, index, &camera) != TQ_OK || !camera) continue;
    // A stored format of zeros is refused and the camera keeps its own.
    sdk_.SetCameraFormat(camera, ReadCameraFormat(role));
    camera_ = camera;
    sdk_.OpenCameraStream(camera, this);
  }
  // On false, OnSelectChanged does not store the role.
  if (!camera_) return false;
  if (const CameraRole* entry = FindRole(role)) skin_.SetSelected(entry->option, true, false);
  skin_.SetEnabled("format", true);
  skin_.SetEnabled("property", true);
  return true;
}

// The time watermark's text is refreshed under the watermark lock on every frame. The image is
// written after the lock is released.
void FrameWnd::CameraFrame(Handle, TqImage image) {
  {
    std::lock_guard lock(options_.WatermarkLock());
    if (Handle watermark = options_.TimeWatermark()) {
      WatermarkChange change;
      change.mask = kWatermarkText;
      change.text = options_.CurrentTimeText();
      sdk_.UpdateViewerWatermark(viewer_, watermark, change);
    }
  }
  sdk_.WriteImageToViewer(viewer_, image);
}

}  // namespace scanner
