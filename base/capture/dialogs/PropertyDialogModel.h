#pragma once
// The property dialog without its widgets: one row per property on two
// pages, live writes as the user moves a slider or ticks a box, restore
// points taken at opening and at each Apply, and Cancel going back to them.
// Each notification does nothing once the camera is gone.
#include <string>
#include <vector>

#include "capture/dialogs/CameraControls.h"

namespace tq::capture {

enum class PropertyPage { kVideoProcAmp = 0, kCameraControl = 1 };

struct PropertyRow {
  CameraProperty property = 0;
  bool rangeKnown = false;  // the row is usable (label enabled)
  CameraPropertyCap range{};
  bool sliderEnabled = false;
  bool autoEnabled = false;
  int32_t position = 0;  // slider position, also shown in the value box
  bool autoChecked = false;
  bool restoreKnown = false;
  CameraPropertyValue restore{};
};

class PropertyDialogModel {
 public:
  // Opening: every row's range, value and restore point.
  explicit PropertyDialogModel(CameraControls& camera);

  // Rows of a page in their order; colour enable is not among them.
  std::vector<PropertyRow*> Rows(PropertyPage page);
  PropertyRow* Row(CameraProperty property);
  const PropertyRow& ColourEnable() const { return colourEnable_; }
  bool ColourEnabled() const { return colourChecked_; }
  bool ApplyEnabled() const { return applyEnabled_; }

  void MoveSlider(CameraProperty property, int32_t position);
  void ClickAuto(CameraProperty property, bool checked);
  void ClickColourEnable(bool checked);
  // Every known row of the page to the camera's default.
  void Defaults(PropertyPage page);
  // The current values become the restore points.
  void Apply();
  // Writes the restore points back.
  void Cancel();

 private:
  void Write(CameraProperty property, const CameraPropertyValue& value);
  void TakeRestorePoint(PropertyRow& row);

  CameraControls& camera_;
  std::vector<PropertyRow> rows_;  // in restore order, colour enable excluded
  PropertyRow colourEnable_;
  bool colourChecked_ = false;
  bool applyEnabled_ = false;
};

}  // namespace tq::capture
