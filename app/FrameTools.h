#pragma once
// What the main window offers beyond its shell: the viewer operations, the
// capture road, the three popups, the full-screen overlays, the camera's
// format and property dialogs and the settings dialog. Made by the main
// window right after its viewer, destroyed before the viewer.
#include <QPointer>
#include <functional>
#include <memory>

#include "app/capture/Capturer.h"
#include "app/popups/Popups.h"
#include "app/settings/Settings.h"
#include "app/settingsdlg/SettingDialog.h"
#include "app/toolbar/Overlays.h"
#include "app/viewer/ViewerOps.h"

namespace scanner {

class FrameWnd;

class FrameTools {
 public:
  explicit FrameTools(FrameWnd& frame);
  ~FrameTools();

  ViewerOps& Ops() { return ops_; }
  Capturer& Capture() { return capturer_; }
  ImageSettingPopup& ImageSetting() { return *imageSetting_; }
  DeskewPopup& Deskew() { return *deskew_; }
  WatermarkPopup& Watermark() { return *watermark_; }
  ToolBarOverlay& ToolBar() { return *toolBar_; }
  CaptureOverlay& CaptureButton() { return *captureButton_; }

  // The saved viewer state put through the operations into the popups'
  // marks, and read back from them for saving.
  void ApplyViewSettings(const ViewSettings& view);
  void ReadViewSettings(ViewSettings* view) const;

  // The settings dialog, open while OpenSettings runs (null otherwise).
  void OpenSettings();
  SettingDialog* OpenSettingDialog() const { return settingDialog_; }
  // Called just after the dialog is made, before it runs (tests answer it).
  void SetOnSettingsOpen(std::function<void(SettingDialog&)> hook) { onSettingsOpen_ = std::move(hook); }

  // Recording lives elsewhere; these tell what it is doing.
  void SetRecordingHooks(std::function<bool()> isRecording, std::function<void()> stop);
  bool IsRecording() const { return isRecording_ && isRecording_(); }
  void StopRecord() {
    if (stopRecording_) stopRecording_();
  }

  // Microphones coming and going, passed to an open settings dialog.
  void MikeArrived(Handle mike, bool selected, int32_t index);
  void MikeRemoved(int32_t index, bool wasSelected);

  void OnViewerStatus(int32_t event);

 private:
  void ChangeCameraFormat();
  void ShowCameraProperties();

  FrameWnd& frame_;
  ViewerOps ops_;
  Capturer capturer_;
  std::unique_ptr<ImageSettingPopup> imageSetting_;
  std::unique_ptr<DeskewPopup> deskew_;
  std::unique_ptr<WatermarkPopup> watermark_;
  QPointer<ToolBarOverlay> toolBar_;
  QPointer<CaptureOverlay> captureButton_;
  SettingDialog* settingDialog_ = nullptr;
  std::function<void(SettingDialog&)> onSettingsOpen_;
  std::function<bool()> isRecording_;
  std::function<void()> stopRecording_;
};

}  // namespace scanner
