#pragma once
// The stream-format dialog without its widgets: the colour spaces and sizes
// the camera offers, what is selected, the frame rate shown, and the Apply
// button's state. Each notification does nothing once the camera is gone.
#include <string>
#include <vector>

#include "capture/dialogs/CameraControls.h"

namespace tq::capture {

// Sorted widest first, then highest first.
void SortBySize(std::vector<CameraFormat>& formats);
// "%d x %d".
std::string SizeText(const CameraFormat& format);

class PinDialogModel {
 public:
  // Opening: lists and selections from the camera's formats and its
  // current format.
  explicit PinDialogModel(CameraControls& camera);

  const std::vector<std::string>& Colours() const { return colours_; }  // "YUY2" and/or "MJPG"
  int ColourIndex() const { return colourIndex_; }                       // -1: none
  const std::vector<std::string>& Sizes() const { return sizes_; }
  int SizeIndex() const { return sizeIndex_; }
  const std::string& FrameRateText() const { return frameRateText_; }  // "%.3f"
  bool ApplyEnabled() const { return applyEnabled_; }

  void SelectColour(int index);
  void SelectSize(int index);
  // Sets the chosen format; true when the camera took it (Apply is then
  // disabled). OK applies and closes whatever the result.
  bool Apply();

 private:
  std::vector<CameraFormat> FormatsOf(const std::string& colour, bool sorted);
  void FillSizes(const std::string& colour);

  CameraControls& camera_;
  std::vector<std::string> colours_;
  int colourIndex_ = -1;
  std::vector<std::string> sizes_;
  int sizeIndex_ = -1;
  std::string frameRateText_;
  bool applyEnabled_ = false;
};

}  // namespace tq::capture
