/*
 * Runs the ID card window. Opening with a reader attached starts reading, and the main window
 * calls ShowLinked or ShowUnlinked as readers come and go, and ShowIdInfo for each card read.
 * Closing the window stops reading. Each card's texts come from ReadIdCardFields and go straight
 * into the labels.
 */
#include "app/idfp/IdReaderDialog.h"

#include "app/FrameWnd.h"
#include "app/idfp/IdCardFields.h"

namespace scanner {
namespace {

// The labels ClearCard empties. The two caption labels are left out, so they keep the last card's
// wording.
constexpr const char* kValueLabels[] = {"name",     "number",     "sex",      "nation",     "office",
                                        "birthyear", "birthmonth", "birthday", "valid_date", "address"};

}  // namespace

IdReaderDialog::IdReaderDialog(FrameWnd& frame)
    : SkinDialog(&frame, "TqScannerIdReader", "idreader", QSize(800, 460)), frame_(frame) {
  photo_ = std::make_unique<ShowPane>(frame.SdkCalls(), this, QRect(31, 57, 150, 200));
}

IdReaderDialog::~IdReaderDialog() {
  photo_.reset();
  frame_.StopReadIdCard();
}

void IdReaderDialog::Notify(const Notification& notification) {
  if (notification.type == "windowinit") {
    // Without a reader, reading starts only when the main window reports an arrival and calls
    // ShowLinked.
    if (frame_.HasIdReader()) ShowLinked();
  } else if (notification.type == "click") {
    if (notification.sender == "closebtn") Close(0);
    else if (notification.sender == "clear") ClearCard();
  }
}

void IdReaderDialog::ShowLinked() {
  Ui().SetVisible("link", true);
  Ui().SetVisible("unlink", false);
  frame_.StartReadIdCard();
}

void IdReaderDialog::ShowUnlinked() {
  Ui().SetVisible("unlink", true);
  Ui().SetVisible("link", false);
  frame_.StopReadIdCard();
}

void IdReaderDialog::ShowIdInfo(IdInfo info) {
  const IdCardFields fields = ReadIdCardFields(frame_.SdkCalls(), info);
  Ui().SetText("name", fields.name);
  Ui().SetText("sex", fields.sex);
  Ui().SetText("nation", fields.nation);
  Ui().SetText("birthyear", fields.birthYear);
  Ui().SetText("birthmonth", fields.birthMonth);
  Ui().SetText("birthday", fields.birthDay);
  Ui().SetText("number", fields.number);
  Ui().SetText("address", fields.address);
  Ui().SetText("office", fields.office);
  Ui().SetText("valid_date", fields.validDate);
  Ui().SetText("number_caption", fields.numberCaption);
  Ui().SetText("nation_caption", fields.nationCaption);
  TqImage face = nullptr;
  // If no face image comes back, `face` stays null, and Write then leaves the previous photo in
  // the pane.
  frame_.SdkCalls().GetIdInfoFaceImage(info, &face);
  photo_->Write(face);
}

void IdReaderDialog::ClearCard() {
  photo_->Clear();
  for (const char* label : kValueLabels) Ui().SetText(label, QString());
}

}  // namespace scanner
