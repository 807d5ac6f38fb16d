#pragma once
// The property dialog: video proc-amp and camera-control pages whose
// sliders and boxes drive the camera live; Apply takes a restore point and
// Cancel (or the close box) goes back to it.
#include <QDialog>
#include <map>

#include "capture/dialogs/DialogLanguage.h"
#include "capture/dialogs/PropertyDialogModel.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace tq::capture {

class PropertyDialog : public QDialog {
 public:
  PropertyDialog(CameraControls& camera, DlgLanguage language, QWidget* owner);

  QTabWidget* tabs() const { return tabs_; }
  QSlider* slider(CameraProperty property) const { return rows_.at(property).slider; }
  QCheckBox* autoBox(CameraProperty property) const { return rows_.at(property).autoBox; }
  QPushButton* applyButton() const { return apply_; }
  void reject() override;

 private:
  struct RowWidgets {
    QSlider* slider = nullptr;
    QLineEdit* value = nullptr;
    QCheckBox* autoBox = nullptr;
  };
  QWidget* MakePage(PropertyPage page, DlgLanguage language);
  void Show();

  PropertyDialogModel model_;
  QTabWidget* tabs_ = nullptr;
  std::map<CameraProperty, RowWidgets> rows_;
  QCheckBox* colourEnable_ = nullptr;
  QPushButton* apply_ = nullptr;
  bool showing_ = false;
};

}  // namespace tq::capture
