#pragma once
// The stream-format dialog: colour space and output size of the camera's
// stream, applied on Apply or OK.
#include <QDialog>

#include "capture/dialogs/DialogLanguage.h"
#include "capture/dialogs/PinDialogModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tq::capture {

class PinDialog : public QDialog {
 public:
  PinDialog(CameraControls& camera, DlgLanguage language, QWidget* owner);

  QComboBox* colours() const { return colours_; }
  QComboBox* sizes() const { return sizes_; }
  QPushButton* applyButton() const { return apply_; }

 private:
  void Show();

  PinDialogModel model_;
  QComboBox* colours_ = nullptr;
  QComboBox* sizes_ = nullptr;
  QLineEdit* frameRate_ = nullptr;
  QPushButton* apply_ = nullptr;
  bool showing_ = false;
};

}  // namespace tq::capture
