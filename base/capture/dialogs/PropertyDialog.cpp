/*
 * Builds the property dialog's two tabbed pages from the rows PropertyDialogModel gives for each
 * page, and keeps the widgets a view of the model. Moving a slider or clicking an auto box, the
 * colour-enable box or Defaults goes to the model first. Show then refreshes every row's enabled
 * state, position and check marks from it. Apply and Cancel are also passed to the model, and
 * reject is overridden so that every way of rejecting runs Cancel. Each property's widgets are
 * stored in rows_ by property, so Show and the accessors find them on either page.
 */
#include "capture/dialogs/PropertyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "capture/dialogs/DialogPlacement.h"
#include "capture/dialogs/DialogTexts.h"

namespace tq::capture {
namespace {

QString Text(const char* text) { return QString::fromUtf8(text); }

// The label is disabled, and so greyed, when the camera gave no range for the property.
QLabel* RowLabel(const QString& text, bool enabled) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setEnabled(enabled);
  return label;
}

}  // namespace

PropertyDialog::PropertyDialog(CameraControls& camera, DlgLanguage language, QWidget* owner)
    : QDialog(owner), model_(camera) {
  const DialogTexts& t = TextsFor(language);
  setWindowTitle(Text(t.propertiesTitle));
  tabs_ = new QTabWidget(this);
  tabs_->addTab(MakePage(PropertyPage::kVideoProcAmp, language), Text(t.procAmpTab));
  tabs_->addTab(MakePage(PropertyPage::kCameraControl, language), Text(t.cameraControlTab));

  auto* buttons = new QDialogButtonBox;
  auto* ok = buttons->addButton(Text(t.ok), QDialogButtonBox::AcceptRole);
  buttons->addButton(Text(t.cancel), QDialogButtonBox::RejectRole);
  apply_ = buttons->addButton(Text(t.apply), QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PropertyDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] {
    model_.Apply();
    Show();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  Show();
  resize(460, 380);
  CenterDialogOnOwner(*this, owner);
}

QWidget* PropertyDialog::MakePage(PropertyPage page, DlgLanguage language) {
  const DialogTexts& t = TextsFor(language);
  auto* widget = new QWidget;
  auto* grid = new QGridLayout(widget);
  // Column 1, the slider, takes all spare width; column 3 is the Auto column, headed on row 0.
  grid->setColumnStretch(1, 1);
  grid->addWidget(new QLabel(Text(t.autoHeading)), 0, 3);
  int line = 1;
  for (PropertyRow* row : model_.Rows(page)) {
    const CameraProperty property = row->property;
    RowWidgets widgets;
    widgets.slider = new QSlider(Qt::Horizontal);
    widgets.slider->setTickPosition(QSlider::NoTicks);
    widgets.value = new QLineEdit;
    // The value box only displays the slider position and takes no input.
    widgets.value->setEnabled(false);
    widgets.value->setMaximumWidth(60);
    widgets.autoBox = new QCheckBox;
    // Any 32-bit range fits the slider.
    if (row->rangeKnown) widgets.slider->setRange(row->range.minimum, row->range.maximum);
    grid->addWidget(RowLabel(PropertyLabel(language, property), row->rangeKnown), line, 0);
    grid->addWidget(widgets.slider, line, 1);
    grid->addWidget(widgets.value, line, 2);
    grid->addWidget(widgets.autoBox, line, 3);
    ++line;
    // Show's setValue emits valueChanged, so without the guard the model would get its own
    // position back as a move. clicked fires only on user clicks, not on setChecked, so the boxes
    // below need no guard.
    connect(widgets.slider, &QSlider::valueChanged, this, [this, property](int position) {
      if (showing_) return;
      model_.MoveSlider(property, position);
      Show();
    });
    connect(widgets.autoBox, &QCheckBox::clicked, this, [this, property](bool checked) {
      model_.ClickAuto(property, checked);
      Show();
    });
    // Keyed by property so Show and the accessors reach the row on whichever page it is on.
    rows_[property] = widgets;
  }
  // Only this page creates colourEnable_, which Show uses, so this page has to exist before Show
  // runs, as it does in the constructor.
  if (page == PropertyPage::kVideoProcAmp) {
    colourEnable_ = new QCheckBox;
    grid->addWidget(RowLabel(Text(t.colourEnable), model_.ColourEnable().rangeKnown), line, 0);
    grid->addWidget(colourEnable_, line++, 1);
    connect(colourEnable_, &QCheckBox::clicked, this, [this](bool checked) {
      model_.ClickColourEnable(checked);
      Show();
    });
    // Shown as the camera runs it; not a setting of this dialog.
    auto* powerLine = new QComboBox;
    // Fixed choices that cannot be changed here.
    powerLine->addItems({QStringLiteral("50Hz"), QStringLiteral("60Hz")});
    powerLine->setEnabled(false);
    grid->addWidget(RowLabel(Text(t.powerLine), false), line, 0);
    grid->addWidget(powerLine, line++, 1);
  } else {
    auto* lowLight = new QCheckBox;
    // A fixed, checked, disabled box that shows a state but sets nothing.
    lowLight->setChecked(true);
    lowLight->setEnabled(false);
    grid->addWidget(RowLabel(Text(t.lowLight), false), line, 0);
    grid->addWidget(lowLight, line++, 1);
  }
  auto* defaults = new QPushButton(Text(t.defaultButton));
  grid->addWidget(defaults, line, 3, Qt::AlignRight);
  // The stretch on the Defaults row takes the spare height, so the rows above keep their natural
  // height at the top.
  grid->setRowStretch(line, 1);
  // Defaults applies only to the page it sits on.
  connect(defaults, &QPushButton::clicked, this, [this, page] {
    model_.Defaults(page);
    Show();
  });
  return widget;
}

void PropertyDialog::Show() {
  showing_ = true;
  for (auto& [property, widgets] : rows_) {
    // Every property in rows_ came from the model's own rows, so Row finds each one.
    const PropertyRow& row = *model_.Row(property);
    widgets.slider->setEnabled(row.sliderEnabled);
    widgets.autoBox->setEnabled(row.autoEnabled);
    // The position is shown only when the range is known; otherwise the slider and its value box
    // are left as they were.
    if (row.rangeKnown) {
      widgets.slider->setValue(row.position);
      widgets.value->setText(QString::number(row.position));
    }
    widgets.autoBox->setChecked(row.autoChecked);
  }
  colourEnable_->setEnabled(model_.ColourEnable().rangeKnown);
  colourEnable_->setChecked(model_.ColourEnabled());
  apply_->setEnabled(model_.ApplyEnabled());
  showing_ = false;
}

void PropertyDialog::reject() {
  // The model's Cancel runs before the dialog closes, so the camera is restored before exec
  // returns.
  model_.Cancel();
  QDialog::reject();
}

}  // namespace tq::capture
