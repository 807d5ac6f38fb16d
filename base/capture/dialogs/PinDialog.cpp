/*
 * Builds the stream-format dialog's widgets around a PinDialogModel and keeps them a view of it.
 * Only the colour-space list, the size list and the buttons act; the other controls are disabled
 * and show fixed content. Each user action goes to the model first. Show then rebuilds the lists,
 * the selections, the frame-rate text and the Apply state from the model. A showing_ flag stops
 * the index-changed signals that Show itself raises from being taken as choices.
 */
#include "capture/dialogs/PinDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "capture/dialogs/DialogPlacement.h"
#include "capture/dialogs/DialogTexts.h"

namespace tq::capture {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

// A control that only shows a value (or nothing) and takes no input.
template <typename Widget>
Widget* Inert(Widget* widget) {
  // Disabled rather than hidden, so the form keeps all its rows.
  widget->setEnabled(false);
  return widget;
}

}  // namespace

PinDialog::PinDialog(CameraControls& camera, DlgLanguage language, QWidget* owner)
    : QDialog(owner), model_(camera) {
  const DialogTexts& t = TextsFor(language);
  setWindowTitle(Text(t.formatTitle));
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  tabs->addTab(page, Text(t.streamFormatTab));

  auto* video = new QGroupBox(Text(t.videoFormatGroup));
  auto* videoForm = new QFormLayout(video);
  // Fixed text that does not depend on the camera.
  auto* standard = Inert(new QLineEdit(QStringLiteral("None")));
  videoForm->addRow(Text(t.videoStandard), standard);
  frameRate_ = Inert(new QLineEdit);
  videoForm->addRow(Text(t.frameRate), frameRate_);
  videoForm->addRow(Text(t.flipHorizontal), Inert(new QCheckBox));
  videoForm->addRow(QString(), Inert(new QPushButton(Text(t.snapShot))));
  colours_ = new QComboBox;
  videoForm->addRow(Text(t.colourSpace), colours_);
  sizes_ = new QComboBox;
  videoForm->addRow(Text(t.outputSize), sizes_);

  auto* compression = new QGroupBox(Text(t.compressionGroup));
  auto* compressionForm = new QFormLayout(compression);
  compressionForm->addRow(Text(t.iFrameInterval), Inert(new QSpinBox));
  compressionForm->addRow(Text(t.pFrameInterval), Inert(new QSpinBox));
  // A row of two controls: in a widget of its own, so that the label's
  // mnemonic has a buddy.
  auto* quality = new QWidget;
  auto* qualityLayout = new QHBoxLayout(quality);
  qualityLayout->setContentsMargins(0, 0, 0, 0);
  qualityLayout->addWidget(Inert(new QLineEdit));
  qualityLayout->addWidget(Inert(new QSlider(Qt::Horizontal)));
  compressionForm->addRow(Text(t.quality), quality);

  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->addWidget(video, 1);
  pageLayout->addWidget(compression, 1);

  auto* buttons = new QDialogButtonBox;
  auto* ok = buttons->addButton(Text(t.ok), QDialogButtonBox::AcceptRole);
  buttons->addButton(Text(t.cancel), QDialogButtonBox::RejectRole);
  apply_ = buttons->addButton(Text(t.apply), QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);

  // The guard matters because clear() and setCurrentIndex() in Show emit currentIndexChanged;
  // without it every rebuild would count as a selection and call Show again from inside Show.
  connect(colours_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_) return;
    model_.SelectColour(index);
    Show();
  });
  connect(sizes_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_) return;
    model_.SelectSize(index);
    Show();
  });
  // The result is not checked: Show reflects the model, which keeps Apply enabled when the camera
  // refused the format.
  connect(apply_, &QPushButton::clicked, this, [this] {
    model_.Apply();
    Show();
  });
  // OK sets the format and closes whether or not the camera took it.
  connect(ok, &QPushButton::clicked, this, [this] {
    model_.Apply();
    accept();
  });
  // Cancel rejects without touching the camera.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Show();
  // Sizing and placement come after the lists are filled, so centring works from the dialog's
  // final size.
  resize(440, 300);
  CenterDialogOnOwner(*this, owner);
}

void PinDialog::Show() {
  // Set before the combo boxes are touched so their signals during the rebuild are ignored, and
  // cleared only at the end.
  showing_ = true;
  colours_->clear();
  for (const std::string& colour : model_.Colours()) colours_->addItem(QString::fromStdString(colour));
  // A model index of -1 leaves the box with nothing selected.
  colours_->setCurrentIndex(model_.ColourIndex());
  sizes_->clear();
  for (const std::string& size : model_.Sizes()) sizes_->addItem(QString::fromStdString(size));
  sizes_->setCurrentIndex(model_.SizeIndex());
  frameRate_->setText(QString::fromStdString(model_.FrameRateText()));
  apply_->setEnabled(model_.ApplyEnabled());
  showing_ = false;
}

}  // namespace tq::capture
