#pragma once
// A modal window of the program: frameless, of a fixed size, built from a
// layout of the skin and dragged by its caption band. "closebtn" closes it
// with 0. Show it with ShowModal, which centres it on its owner first.
#include <QDialog>

#include "app/skin/Skin.h"

namespace scanner {

class SkinDialog : public QDialog, public NotifyTarget {
 public:
  // `windowClass` names the window (its object name), as "TqScannerMsgBox".
  SkinDialog(QWidget* owner, const QString& windowClass, const QString& layout, const QSize& size);

  Skin& Ui() { return skin_; }
  void CenterWindow();
  // Centres, runs modally until Close, and gives the code passed to Close.
  int ShowModal();
  void Close(int code) { done(code); }

  void Notify(const Notification& notification) override;

 private:
  Skin skin_;
};

}  // namespace scanner
