/*
 * Wires the main window's tools together. The constructor builds the three popups and two overlays
 * on one ViewerOps, registers them and the toolbar's handlers with FrameWnd, and hooks barcode
 * reading into the capturer. Saved view settings go through ViewerOps into the popups' marks and
 * are read back from those marks. The settings dialog exists only while OpenSettings runs, and
 * microphone changes reach it only then.
 */
#include "app/FrameTools.h"

#include "app/FrameWnd.h"
#include "app/barcode/Barcode.h"
#include "app/barcode/Reco.h"
#include "app/compose/ComposeTicked.h"

namespace scanner {

// ops_ and capturer_ are built before the body runs, so the popups created below can take ops_ by
// reference.
FrameTools::FrameTools(FrameWnd& frame) : frame_(frame), ops_(frame), capturer_(frame) {
  imageSetting_ = std::make_unique<ImageSettingPopup>(&frame, ops_);
  deskew_ = std::make_unique<DeskewPopup>(&frame, ops_);
  watermark_ = std::make_unique<WatermarkPopup>(&frame, ops_);
  frame.SetPopup("image_setting", imageSetting_.get(), PopupWindow::kImageSettingSize);
  frame.SetPopup("deskew", deskew_.get(), PopupWindow::kDeskewSize);
  frame.SetPopup("watermark", watermark_.get(), PopupWindow::kWatermarkSize);

  // Children of the main window, owned by the viewer's window.
  QWidget* viewerWindow = frame.SdkCalls().ViewerWindow(frame.Viewer());
  toolBar_ = new ToolBarOverlay(&frame, viewerWindow, ops_);
  captureButton_ = new CaptureOverlay(&frame, viewerWindow, [this] { capturer_.Capture(true); });
  ops_.SetOverlays(toolBar_, captureButton_);
  // The toolbar overlay's custom mark follows ViewerOps. The QPointer test skips the mark once Qt
  // has deleted the overlay.
  ops_.SetCustomFollower([this](bool on) {
    if (toolBar_) toolBar_->SetCustom(on);
  });
  // The stop goes through StopRecord, so it does nothing until SetRecordingHooks supplies a stop.
  ops_.SetStopRecording([this] { StopRecord(); });

  frame.SetClickHandler("zoomin", [this] { ops_.ZoomIn(); });
  frame.SetClickHandler("zoomout", [this] { ops_.ZoomOut(); });
  frame.SetClickHandler("rotateleft", [this] { ops_.RotateLeft(); });
  frame.SetClickHandler("rotateright", [this] { ops_.RotateRight(); });
  frame.SetClickHandler("mirror", [this] { ops_.Mirror(); });
  frame.SetClickHandler("fullscreen", [this] { ops_.EnterFullScreen(); });
  frame.SetClickHandler("settingbtn", [this] { OpenSettings(); });
  frame.SetClickHandler("format", [this] { ChangeCameraFormat(); });
  frame.SetClickHandler("property", [this] { ShowCameraProperties(); });
  frame.SetSelectHandler("custom", [this](bool on) { ops_.EnableCustomRoi(on); });
  // Lambdas here hold frame by reference. FrameWnd resets tools_ in OnDestroy before the viewer
  // and the window are gone.
  frame.SetClickHandler("export_pdf", [&frame] { ComposeTickedImages(frame, L".pdf"); });
  capturer_.SetBarcodeReader([&frame](TqImage image, QString* result, QString* error) {
    ReadBarcodesInBusyWindow(frame, image, result, error);
  });
  capturer_.SetBarcodeResultView([&frame](const QString& text) { ShowBarcodeResult(&frame, text); });
}

FrameTools::~FrameTools() {
  // Overlays without a viewer window to own them are ours to free.
  delete toolBar_.data();
  delete captureButton_.data();
}

void FrameTools::ApplyViewSettings(const ViewSettings& view) {
  // Each setter returns the value ViewerOps actually took, and that value, not the saved one,
  // marks the popup.
  imageSetting_->SelectColorMode(ops_.SetColorMode(view.colorMode));
  imageSetting_->SetRemoveBkColor(ops_.EnableRemoveBkColor(view.removeBkColor));
  imageSetting_->SetDenoising(ops_.EnableDenoising(view.denoising));
  watermark_->SetTimeWatermark(ops_.EnableTimeWatermark(view.timeWatermark));
  watermark_->SetTextWatermark(ops_.EnableTextWatermark(view.textWatermark));
  deskew_->SelectType(ops_.SetDeskewType(view.deskewType));
}

void FrameTools::ReadViewSettings(ViewSettings* view) const {
  view->colorMode = imageSetting_->GetColorMode();
  view->removeBkColor = imageSetting_->IsRemoveBkColor();
  view->denoising = imageSetting_->IsDenoising();
  view->timeWatermark = watermark_->IsTimeWatermark();
  view->textWatermark = watermark_->IsTextWatermark();
  view->deskewType = deskew_->GetType();
}

void FrameTools::SetRecordingHooks(std::function<bool()> isRecording, std::function<void()> stop) {
  isRecording_ = std::move(isRecording);
  stopRecording_ = std::move(stop);
}

void FrameTools::OpenSettings() {
  // A second call while the dialog runs returns at once. settingDialog_ points at this stack
  // object only during ShowModal and is cleared after it returns.
  if (settingDialog_) return;
  SettingDialog dialog(&frame_, frame_.Options(),
                       {[this] { return IsRecording(); }, [this] { return capturer_.IsTimerCaptureOn(); }});
  settingDialog_ = &dialog;
  // The hook runs before ShowModal, while settingDialog_ already points at the dialog.
  if (onSettingsOpen_) onSettingsOpen_(dialog);
  dialog.ShowModal();
  settingDialog_ = nullptr;
}

void FrameTools::MikeArrived(Handle mike, bool selected, int32_t index) {
  // With no dialog open, the change is dropped here.
  if (!settingDialog_) return;
  std::wstring name;
  if (frame_.SdkCalls().GetMikeName(mike, &name) != TQ_OK) name.clear();  // listed with an empty name
  settingDialog_->AddMicrophone(QString::fromStdWString(name));
  if (selected) settingDialog_->SelectMicrophone(index);
}

void FrameTools::MikeRemoved(int32_t index, bool wasSelected) {
  if (!settingDialog_) return;
  // The selection is cleared before the entry is removed.
  if (wasSelected) settingDialog_->SelectMicrophone(-1);
  settingDialog_->RemoveMicrophone(index);
}

void FrameTools::OnViewerStatus(int32_t event) {
  if (event == TQ_VIEWER_EVENT_FULLSCREEN) ops_.OnFullScreenChanged();
}

void FrameTools::ChangeCameraFormat() {
  const Handle camera = frame_.OpenedCamera();
  if (!camera) return;
  Sdk& sdk = frame_.SdkCalls();
  // Recording is stopped before the stream is closed, in the same order OpenCamera uses.
  StopRecord();
  sdk.CloseCameraStream(camera);
  sdk.ClearViewerImage(frame_.Viewer());
  // The pin dialog runs with the stream closed and the viewer cleared. The stream is reopened
  // afterwards whether or not the format was stored.
  sdk.ShowCameraPinDlg(camera, &frame_);
  // What the camera took is stored for its role; a camera that cannot tell
  // its format or role leaves the stored format as it was.
  CameraFormat format{};
  int32_t role = 0;
  // Only roles 1, 2 and 4 are stored; these are the roles the toolbar has options for.
  if (sdk.GetCameraFormat(camera, &format) == TQ_OK && sdk.GetCameraRole(camera, &role) == TQ_OK &&
      (role == 1 || role == 2 || role == 4))
    WriteCameraFormat(role, format);
  sdk.OpenCameraStream(camera, &frame_);
}

void FrameTools::ShowCameraProperties() {
  // Does nothing when no camera is open.
  if (const Handle camera = frame_.OpenedCamera()) frame_.SdkCalls().ShowCameraFilterDlg(camera, &frame_);
}

}  // namespace scanner
