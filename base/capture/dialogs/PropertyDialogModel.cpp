/*
 * Holds the camera property dialog's state over a CameraControls. The constructor reads each row's
 * range, value and restore point. Slider and box clicks write to the camera at once, and a write
 * the camera accepts enables Apply. Apply re-reads every value as the new restore point, and
 * Cancel writes those points back. Each click, Defaults, Apply and Cancel return early once
 * Present() is false.
 */
#include "capture/dialogs/PropertyDialogModel.h"

namespace tq::capture {
namespace {

// rows_ holds these nine proc-amp properties first, then the seven camera-control ones. Rows()
// relies on that split, so a property added here moves the camera-control page's start.
constexpr CameraProperty kProcAmpRows[] = {TQ_CAMERA_BRIGHTNESS, TQ_CAMERA_CONTRAST,      TQ_CAMERA_HUE,
                                           TQ_CAMERA_SATURATION, TQ_CAMERA_SHARPNESS,     TQ_CAMERA_GAMMA,
                                           TQ_CAMERA_WHITE_BALANCE, TQ_CAMERA_BACKLIGHT_COMPENSATION,
                                           TQ_CAMERA_GAIN};
constexpr CameraProperty kCameraControlRows[] = {TQ_CAMERA_ZOOM, TQ_CAMERA_FOCUS, TQ_CAMERA_EXPOSURE, TQ_CAMERA_IRIS,
                                                 TQ_CAMERA_PAN,  TQ_CAMERA_TILT,  TQ_CAMERA_ROLL};

// Every value is written with the auto flag when the box is ticked, else with the manual flag,
// never both.
int32_t FlagsFor(bool autoChecked) { return autoChecked ? TQ_CAMERA_PROPERTY_AUTO : TQ_CAMERA_PROPERTY_MANUAL; }

}  // namespace

PropertyDialogModel::PropertyDialogModel(CameraControls& camera) : camera_(camera) {
  for (CameraProperty property : kProcAmpRows) rows_.push_back(PropertyRow{property});
  for (CameraProperty property : kCameraControlRows) rows_.push_back(PropertyRow{property});
  for (PropertyRow& row : rows_) {
    // A property whose range cannot be read keeps its defaults: slider and auto box disabled and
    // no restore point, so Defaults and Cancel skip it.
    if (!camera_.PropertyRange(row.property, row.range)) continue;
    row.rangeKnown = true;
    row.sliderEnabled = (row.range.capsFlags & TQ_CAMERA_PROPERTY_MANUAL) != 0;
    row.autoEnabled = (row.range.capsFlags & TQ_CAMERA_PROPERTY_AUTO) != 0;
    CameraPropertyValue value{};
    if (!camera_.Property(row.property, value)) continue;
    row.position = value.value;
    // The box is ticked only when the flags equal the auto value exactly; any other flags word
    // reads as unticked.
    row.autoChecked = value.flags == TQ_CAMERA_PROPERTY_AUTO;
    row.restoreKnown = true;
    row.restore = value;
  }
  // Colour enable is a switch: its box shows the value and sets it.
  colourEnable_.property = TQ_CAMERA_COLOR_ENABLE;
  if (camera_.PropertyRange(TQ_CAMERA_COLOR_ENABLE, colourEnable_.range)) {
    colourEnable_.rangeKnown = true;
    CameraPropertyValue value{};
    if (camera_.Property(TQ_CAMERA_COLOR_ENABLE, value)) {
      colourChecked_ = value.value != 0;
      colourEnable_.restoreKnown = true;
      colourEnable_.restore = value;
    }
  }
}

std::vector<PropertyRow*> PropertyDialogModel::Rows(PropertyPage page) {
  std::vector<PropertyRow*> rows;
  // Pages are slices of rows_. The proc-amp page is indices 0 to 8; the camera-control page starts
  // at 9 and takes 7, so it covers 9 to 15.
  const size_t first = page == PropertyPage::kVideoProcAmp ? 0 : std::size(kProcAmpRows);
  const size_t count = page == PropertyPage::kVideoProcAmp ? std::size(kProcAmpRows) : std::size(kCameraControlRows);
  for (size_t i = first; i < first + count; ++i) rows.push_back(&rows_[i]);
  return rows;
}

PropertyRow* PropertyDialogModel::Row(CameraProperty property) {
  for (PropertyRow& row : rows_)
    if (row.property == property) return &row;
  return nullptr;
}

void PropertyDialogModel::Write(CameraProperty property, const CameraPropertyValue& value) {
  if (camera_.SetProperty(property, value)) applyEnabled_ = true;
}

void PropertyDialogModel::MoveSlider(CameraProperty property, int32_t position) {
  PropertyRow* row = Row(property);
  if (!row || !camera_.Present()) return;
  row->position = position;
  // The current auto state goes with the new position, so moving the slider leaves a ticked auto
  // box ticked.
  Write(property, {position, FlagsFor(row->autoChecked)});
}

void PropertyDialogModel::ClickAuto(CameraProperty property, bool checked) {
  PropertyRow* row = Row(property);
  if (!row || !camera_.Present()) return;
  row->autoChecked = checked;
  Write(property, {row->position, FlagsFor(checked)});
}

void PropertyDialogModel::ClickColourEnable(bool checked) {
  if (!camera_.Present()) return;
  colourChecked_ = checked;
  Write(TQ_CAMERA_COLOR_ENABLE, {checked ? 1 : 0, TQ_CAMERA_PROPERTY_MANUAL});
}

void PropertyDialogModel::Defaults(PropertyPage page) {
  if (!camera_.Present()) return;
  for (PropertyRow* row : Rows(page)) {
    if (!row->rangeKnown) continue;
    row->position = row->range.defaultValue;
    Write(row->property, {row->position, FlagsFor(row->autoChecked)});
  }
  // Colour enable lives outside rows_, so it is reset only with the proc-amp page, as a manual 1
  // or 0.
  if (page == PropertyPage::kVideoProcAmp && colourEnable_.rangeKnown) {
    colourChecked_ = colourEnable_.range.defaultValue != 0;
    Write(TQ_CAMERA_COLOR_ENABLE, {colourChecked_ ? 1 : 0, TQ_CAMERA_PROPERTY_MANUAL});
  }
}

void PropertyDialogModel::TakeRestorePoint(PropertyRow& row) {
  CameraPropertyValue value{};
  if (!camera_.Property(row.property, value)) return;
  row.restore = value;
  row.restoreKnown = true;
  // Each restore point taken disables Apply. A property whose value cannot be read keeps its older
  // restore point.
  applyEnabled_ = false;
}

void PropertyDialogModel::Apply() {
  if (!camera_.Present()) return;
  // The order in which a camera is asked: proc-amp (colour enable after
  // gamma), then camera control.
  for (size_t i = 0; i < rows_.size(); ++i) {
    TakeRestorePoint(rows_[i]);
    // Colour enable is read right after gamma, at the same place in the sequence where Cancel
    // writes it back.
    if (rows_[i].property == TQ_CAMERA_GAMMA) TakeRestorePoint(colourEnable_);
  }
}

void PropertyDialogModel::Cancel() {
  if (!camera_.Present()) return;
  auto restore = [&](const PropertyRow& row) {
    // Restore points whose flags are neither plain auto nor plain manual are not written back, and
    // rows without a restore point are skipped.
    if (row.restoreKnown && (row.restore.flags == TQ_CAMERA_PROPERTY_AUTO || row.restore.flags == TQ_CAMERA_PROPERTY_MANUAL))
      camera_.SetProperty(row.property, row.restore);
  };
  for (const PropertyRow& row : rows_) {
    restore(row);
    if (row.property == TQ_CAMERA_GAMMA) restore(colourEnable_);
  }
}

}  // namespace tq::capture
