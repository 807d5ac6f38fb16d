#include "app/MsgBox.h"

namespace scanner {

MsgBox::MsgBox(QWidget* owner) : SkinDialog(owner, "TqScannerMsgBox", "msg_box", QSize(400, 250)) {}

void MsgBox::SetMsg(const QString& text) {
  text_ = text;
  Ui().SetText("msg_info", text_);
}

void MsgBox::Notify(const Notification& notification) {
  if (notification.type == "windowinit") Ui().SetText("msg_info", text_);
  else if (notification.type == "click" && (notification.sender == "closebtn" || notification.sender == "okbtn"))
    Close(0);
}

void ShowMessage(QWidget* owner, const QString& text) {
  MsgBox box(owner);
  box.SetMsg(text);
  box.ShowModal();
}

}  // namespace scanner
