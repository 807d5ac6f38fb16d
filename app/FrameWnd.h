#pragma once
// The main window: title bar, tool groups, the live viewer, the thumbnail
// strip and the capture column. It owns every TqBase object the program uses,
// builds them in a fixed order when it is made and tears them down in a fixed
// order when it is closed (the SDK needs the camera and microphones gone
// before the device manager, and every object destroyed on this thread), and
// is the only reader and writer of the settings file.
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "app/sdk/Sdk.h"
#include "app/settings/OptionStore.h"
#include "app/settings/Settings.h"
#include "app/skin/Skin.h"

namespace scanner {

class FrameTools;

class FrameWnd : public QWidget, public NotifyTarget, public SdkEvents {
 public:
  // Builds everything and reads the settings; shown by the caller.
  explicit FrameWnd(Sdk& sdk);
  ~FrameWnd() override;

  Skin& Ui() { return skin_; }
  OptionStore& Options() { return options_; }
  Sdk& SdkCalls() { return sdk_; }

  // Brings the window to the user, on the virtual desktop the user is on, in
  // front and activated, restored in its state when minimised; in full
  // screen, the full-screen viewer with its overlays instead.
  void BringToFront();
  // Places the tool groups, the viewer and the strip for the current size.
  void UpdateLayout();
  int ToolbarHeight() const { return toolbarHeight_; }

  // Closes the open camera and opens one of `role` (1 document, 2 customer,
  // 4 scene; 0 only closes). True for role 0 or when a camera opened.
  bool OpenCamera(int32_t role);
  Handle OpenedCamera() const { return camera_; }
  Handle Viewer() const { return viewer_; }
  Handle Strip() const { return strip_; }
  Handle BarcodeMgr() const { return barcodeMgr_; }
  int32_t CameraCount(int32_t role) const;

  // A popup that drops down under `option` ("image_setting", "deskew" or
  // "watermark"): shown at the option's left edge 10 pixels below it with
  // `size` while the option is selected, hidden when it is deselected. When
  // the popup loses the focus the option is deselected by the focus-loss
  // rule. The window does not own the popup.
  void SetPopup(const QString& option, QWidget* popup, const QSize& size);
  // The focus-loss check of the popup under `option`.
  void OnPopupFocusLost(const QString& option);

  // True once the window has begun tearing its objects down.
  bool IsTornDown() const { return destroyed_; }
  // Called once the window's objects are torn down (the program quits then).
  void SetOnDestroyed(std::function<void()> onDestroyed) { onDestroyed_ = std::move(onDestroyed); }

  // Click handlers by control name; a later part of the program may add its
  // own. Names without a handler do nothing.
  void SetClickHandler(const QString& name, std::function<void()> handler) { clicks_[name] = std::move(handler); }
  // Selection changes of options the window does not handle itself.
  void SetSelectHandler(const QString& name, std::function<void(bool)> handler) {
    selects_[name] = std::move(handler);
  }

  // Viewer operations, capture, popups, overlays and dialogs; null once the
  // window is torn down.
  FrameTools* Tools() { return tools_.get(); }

  void Notify(const Notification& notification) override;
  void Pressed(QWidget* under) override;

  void DeviceChanged(Handle manager, int32_t type, int32_t index, int32_t event) override;
  void CameraFrame(Handle camera, TqImage image) override;
  void ViewerStatus(Handle viewer, int32_t status) override;

  // The strip's events, context menu and commands.
  void ThumbnailEvent(Handle strip, int32_t event, int32_t param) override;
  int32_t ThumbnailMenu(Handle strip, ThumbnailMenuItem* items, int32_t capacity) override;
  void ThumbnailCommand(Handle strip, const std::wstring& command) override;
  class ThumbCommands& Thumbs() { return *thumbs_; }
  // Recording from the viewer (null once the window is torn down), the media
  // manager it records with, and the sound of the microphone it records.
  class RecordControl* Recording() { return recording_.get(); }
  Handle MediaMgr() const { return mediaMgr_; }
  void MikeVoice(Handle mike, TqVoice voice) override;
  // ID card and fingerprint services of the two device windows. The
  // reader and the collector are those the window opened as they arrived
  // (at most one of each); null handles go on to the SDK, which refuses them.
  bool HasIdReader() const { return idReader_ != nullptr; }
  TqResult StartReadIdCard();
  TqResult StopReadIdCard();
  bool HasFpCollector() const { return fpCollector_ != nullptr; }
  // True when the SDK started or stopped the loop.
  bool StartFpTemplateDetect();
  bool StartFpFeatureDetect();
  bool StopFpDetect();
  Handle GetFpMgr() const { return fpMgr_; }
  // The last template and its finger image, still owned by this window.
  TqImage GetFpImage() const { return fpImage_; }
  TqBuffer GetFpTemplate() const { return fpTemplate_; }
  // The device windows while they are open (modal), else null.
  class IdReaderDialog* OpenIdReaderDialog() const { return idReaderDialog_; }
  class FpCollectorDialog* OpenFpCollectorDialog() const { return fpCollectorDialog_; }

  void IdReaderChanged(Handle manager, int32_t index, int32_t event) override;
  void IdCardRead(Handle reader, IdInfo info) override;
  void FpCollectorChanged(Handle manager, int32_t index, int32_t event) override;
  void FpTemplate(Handle collector, int32_t state, TqImage image, TqBuffer buffer) override;
  void FpFeature(Handle collector, int32_t state, TqImage image, TqBuffer buffer) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCreate();
  void OnDestroy();
  void OnWindowInit();
  void OnSelectChanged(const QString& name, bool selected);
  void ShowToolGroup(const QString& group, const QString& control);
  void ShowPopup(const QString& option, bool shown);
  void SetStripColumnShown(bool shown);
  void OpenSaveFolder();
  void WriteSettingsFile();
  void FitUnmaximisedPlace();
  void VideoArrived(Handle manager, int32_t index);
  void VideoRemoved(Handle manager, int32_t index);
  void AudioArrived(Handle manager, int32_t index);
  void AudioRemoved(int32_t index);

  Sdk& sdk_;
  Skin skin_;
  OptionStore options_;
  ViewSettings view_;
  std::map<QString, std::function<void()>> clicks_;
  std::map<QString, std::function<void(bool)>> selects_;
  std::unique_ptr<FrameTools> tools_;
  struct Popup {
    QPointer<QWidget> window;
    QSize size;
  };
  std::map<QString, Popup> popups_;
  std::function<void()> onDestroyed_;
  bool destroyed_ = false;
  int toolbarHeight_ = 70;
  // While it runs, a place given to the window just un-maximised is fitted
  // into the screen's available area.
  QDeadlineTimer fitUnmaximised_;

  TqImage fpImage_ = nullptr;
  TqBuffer fpTemplate_ = nullptr;
  Handle viewer_ = nullptr;
  Handle strip_ = nullptr;
  Handle barcodeMgr_ = nullptr;
  Handle idReaderMgr_ = nullptr;
  Handle idReader_ = nullptr;
  Handle fpCollectorMgr_ = nullptr;
  Handle fpCollector_ = nullptr;
  Handle mediaMgr_ = nullptr;
  Handle fpMgr_ = nullptr;
  Handle deviceMgr_ = nullptr;
  Handle camera_ = nullptr;
  int32_t docCameras_ = 0;
  int32_t customerCameras_ = 0;
  int32_t sceneCameras_ = 0;

  std::unique_ptr<class ThumbCommands> thumbs_;
  // `class` here declares scanner::RecordControl for the pointer.
  std::unique_ptr<class RecordControl> recording_;
  void ShowIdReaderDialog();
  void ShowFpCollectorDialog();
  IdReaderDialog* idReaderDialog_ = nullptr;
  FpCollectorDialog* fpCollectorDialog_ = nullptr;
};

}  // namespace scanner
