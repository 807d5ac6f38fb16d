/*
 * Runs the fingerprint window. A button click starts one of the main window's two detection loops,
 * template or feature, and the main window passes each loop result to OnTemplate or OnFeature. A
 * result that carries a buffer ends the loop and turns the buttons back on. While a loop runs,
 * both buttons stay disabled, so this window starts only one loop at a time. The linked or
 * unlinked look follows the collector as it comes and goes. The template lives in the main window,
 * so Decide reads it back from there.
 */
#include "app/idfp/FpCollectorDialog.h"

#include "app/FrameWnd.h"

namespace scanner {

FpCollectorDialog::FpCollectorDialog(FrameWnd& frame)
    : SkinDialog(&frame, "TqScannerFpCollector", "fpcollector", QSize(600, 400)), frame_(frame) {
  templatePane_ = std::make_unique<ShowPane>(frame.SdkCalls(), this, QRect(31, 57, 150, 200));
  comparePane_ = std::make_unique<ShowPane>(frame.SdkCalls(), this, QRect(281, 57, 150, 200));
}

FpCollectorDialog::~FpCollectorDialog() {
  comparePane_.reset();
  templatePane_.reset();
  frame_.StopFpDetect();
}

void FpCollectorDialog::Notify(const Notification& notification) {
  if (notification.type == "windowinit") {
    if (frame_.HasFpCollector()) ShowLinked();
    // The pane shows the finger image kept with the last template. Write ignores a null image, so
    // the pane stays empty when no template has been taken.
    templatePane_->Write(frame_.GetFpImage());
  } else if (notification.type == "click") {
    if (notification.sender == "closebtn") Close(0);
    else if (notification.sender == "template") TakeTemplate();
    else if (notification.sender == "compare") Compare();
  }
}

void FpCollectorDialog::SetButtonsEnabled(bool enabled) {
  Ui().SetEnabled("template", enabled);
  Ui().SetEnabled("compare", enabled);
}

void FpCollectorDialog::ShowLinked() {
  Ui().SetVisible("link", true);
  Ui().SetVisible("unlink", false);
  SetButtonsEnabled(true);
}

void FpCollectorDialog::ShowUnlinked() {
  Ui().SetVisible("unlink", true);
  Ui().SetVisible("link", false);
  frame_.StopFpDetect();
  Ui().SetText("msg_info", QString());
  SetButtonsEnabled(false);
}

void FpCollectorDialog::TakeTemplate() {
  // A loop that cannot start leaves the buttons as they were.
  if (frame_.StartFpTemplateDetect()) SetButtonsEnabled(false);
}

void FpCollectorDialog::Compare() {
  // With no kept template no loop starts, and the buttons stay enabled.
  if (!frame_.GetFpTemplate()) {
    Ui().SetText("msg_info", kNoTemplate);
    return;
  }
  if (frame_.StartFpFeatureDetect()) SetButtonsEnabled(false);
}

bool FpCollectorDialog::Prompt(int32_t state) {
  if (state == TQ_FP_NO_FINGER) Ui().SetText("msg_info", kPressFinger);
  else if (state == TQ_FP_SAME_FINGER) Ui().SetText("msg_info", kLiftFinger);
  // For example, TQ_FP_NO_FINGER shows the press prompt and returns false, so the caller returns
  // before writing any image. States other than the three named here neither prompt nor let the
  // caller go on.
  return state == TQ_FP_NEW_FINGER;
}

void FpCollectorDialog::EndLoop() {
  if (frame_.StopFpDetect()) SetButtonsEnabled(true);
}

void FpCollectorDialog::OnTemplate(int32_t state, TqImage image, TqBuffer buffer) {
  if (!Prompt(state)) return;
  templatePane_->Write(image);
  // A finger whose template could not be made keeps the loop running.
  if (!buffer) return;
  Ui().SetText("msg_info", kTemplateTaken);
  EndLoop();
}

void FpCollectorDialog::OnFeature(int32_t state, TqImage image, TqBuffer buffer) {
  if (!Prompt(state)) return;
  comparePane_->Write(image);
  if (!buffer) return;
  // The feature is compared against whatever template the main window holds at this moment.
  Ui().SetText("msg_info", Decide(buffer));
  EndLoop();
}

QString FpCollectorDialog::Decide(TqBuffer feature) {
  TqBuffer kept = frame_.GetFpTemplate();
  if (!kept) return kNoTemplate;
  int32_t match = 0;
  // Any result other than TQ_OK gives kCompareFailed, whatever `match` holds. After a TQ_OK
  // result, a nonzero `match` means the same person.
  if (frame_.SdkCalls().CompareFpFeature(frame_.GetFpMgr(), kept, feature, kMatchThreshold, &match) != TQ_OK)
    return kCompareFailed;
  return match ? kSamePerson : kOtherPerson;
}

}  // namespace scanner
