/*
 * Works out the stream-format dialog's state from the camera's format list. It finds which of YUY2
 * and MJPG the camera offers, the sizes within the chosen one (widest first), the selected colour
 * and size, the frame rate shown, and whether Apply is enabled. Selections are held as indices
 * into the two string lists, and a size is matched back to a format through its "W x H" text.
 * SelectColour, SelectSize and Apply first check Present, so after the camera is gone they change
 * nothing. Apply builds a format from the selected colour, the size and the frame-rate text and
 * hands it to the camera.
 */
#include "capture/dialogs/PinDialogModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace tq::capture {
namespace {

constexpr char kYuy2[] = "YUY2";
constexpr char kMjpg[] = "MJPG";

// The comparison ignores case, so "yuy2" matches. Any other name gives OTHER, for which FormatsOf
// returns nothing.
int32_t SubtypeOf(const std::string& colour) {
  if (strcasecmp(colour.c_str(), kYuy2) == 0) return TQ_CAMERA_SUBTYPE_YUY2;
  if (strcasecmp(colour.c_str(), kMjpg) == 0) return TQ_CAMERA_SUBTYPE_MJPG;
  return TQ_CAMERA_SUBTYPE_OTHER;
}

std::string RateText(int32_t rate) {
  char text[32];
  // The integer rate is shown with three decimals, e.g. 30 gives "30.000"; Apply reads it back
  // with atoi, which stops at the point and yields 30.
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(rate));
  return text;
}

}  // namespace

void SortBySize(std::vector<CameraFormat>& formats) {
  // For example, 1920 x 1080 comes before 1280 x 720, and at equal width the taller size comes
  // first. The stable sort keeps the camera's order among formats of the same size.
  std::stable_sort(formats.begin(), formats.end(), [](const CameraFormat& a, const CameraFormat& b) {
    return a.width != b.width ? a.width > b.width : a.height > b.height;
  });
}

std::string SizeText(const CameraFormat& format) {
  return std::to_string(format.width) + " x " + std::to_string(format.height);
}

// Asks the camera for its formats on every call, so results follow the camera's current list.
std::vector<CameraFormat> PinDialogModel::FormatsOf(const std::string& colour, bool sorted) {
  const int32_t subtype = SubtypeOf(colour);
  std::vector<CameraFormat> formats;
  if (subtype == TQ_CAMERA_SUBTYPE_OTHER) return formats;
  for (const CameraFormat& format : camera_.Formats())
    if (format.subtype == subtype) formats.push_back(format);
  if (sorted) SortBySize(formats);
  return formats;
}

void PinDialogModel::FillSizes(const std::string& colour) {
  sizes_.clear();
  for (const CameraFormat& format : FormatsOf(colour, true)) sizes_.push_back(SizeText(format));
}

PinDialogModel::PinDialogModel(CameraControls& camera) : camera_(camera) {
  // A colour space is listed only if the camera has at least one format in it, with YUY2 before
  // MJPG.
  for (const char* colour : {kYuy2, kMjpg})
    if (!FormatsOf(colour, false).empty()) colours_.push_back(colour);
  CameraFormat current{};
  // Without a current format there is no selection, the size list is empty and the frame-rate text
  // stays empty.
  if (!camera_.CurrentFormat(current)) return;
  const char* colour = current.subtype == TQ_CAMERA_SUBTYPE_YUY2   ? kYuy2
                       : current.subtype == TQ_CAMERA_SUBTYPE_MJPG ? kMjpg
                                                                   : nullptr;
  if (colour) {
    const auto found = std::find(colours_.begin(), colours_.end(), colour);
    // A current colour space missing from the list leaves colourIndex_ at -1, but its sizes are
    // still filled in.
    if (found != colours_.end()) colourIndex_ = static_cast<int>(found - colours_.begin());
    FillSizes(colour);
  }
  // The list's prefix search for the current size.
  const std::string size = SizeText(current);
  // Compares case-insensitively over the length of the current size's text and keeps the first
  // entry that matches.
  for (size_t i = 0; i < sizes_.size() && sizeIndex_ < 0; ++i)
    if (strncasecmp(sizes_[i].c_str(), size.c_str(), size.size()) == 0) sizeIndex_ = static_cast<int>(i);
  frameRateText_ = RateText(current.frameRate);
}

void PinDialogModel::SelectColour(int index) {
  if (!camera_.Present() || index < 0 || index >= static_cast<int>(colours_.size())) return;
  colourIndex_ = index;
  // The old size's text is taken before FillSizes replaces the list it indexes.
  const std::string previous = sizeIndex_ >= 0 ? sizes_[static_cast<size_t>(sizeIndex_)] : std::string();
  FillSizes(colours_[static_cast<size_t>(index)]);
  // Apply is enabled by any colour change, even one that leaves the size list empty.
  applyEnabled_ = true;
  sizeIndex_ = -1;
  if (sizes_.empty()) return;
  // The size chosen so far when the other colour space has it, else the
  // largest.
  for (size_t i = 0; i < sizes_.size(); ++i)
    if (sizes_[i] == previous) sizeIndex_ = static_cast<int>(i);
  // The loop above keeps the last equal entry; with no match, index 0 is the largest size, since
  // the list is sorted.
  if (sizeIndex_ < 0) sizeIndex_ = 0;
  const std::vector<CameraFormat> formats = FormatsOf(colours_[static_cast<size_t>(index)], true);
  // sizes_ and this sorted list come from the same FormatsOf call order, so the same index names
  // the same format in both.
  frameRateText_ = RateText(formats[static_cast<size_t>(sizeIndex_)].frameRate);
}

void PinDialogModel::SelectSize(int index) {
  if (!camera_.Present() || index < 0 || index >= static_cast<int>(sizes_.size()) || colourIndex_ < 0) return;
  sizeIndex_ = index;
  // Searches the camera's unsorted list, so the rate shown is that of the first format it lists at
  // that size.
  for (const CameraFormat& format : FormatsOf(colours_[static_cast<size_t>(colourIndex_)], false))
    if (SizeText(format) == sizes_[static_cast<size_t>(index)]) {
      frameRateText_ = RateText(format.frameRate);
      break;
    }
  applyEnabled_ = true;
}

bool PinDialogModel::Apply() {
  if (!camera_.Present()) return false;
  const std::string colour = colourIndex_ >= 0 ? colours_[static_cast<size_t>(colourIndex_)] : std::string();
  const std::string size = sizeIndex_ >= 0 ? sizes_[static_cast<size_t>(sizeIndex_)] : std::string();
  // The frame rate comes from the shown text. Width and height stay zero when no format of the
  // selected colour has the selected size text, for example when no size is selected.
  CameraFormat chosen{SubtypeOf(colour), std::atoi(frameRateText_.c_str()), 0, 0};
  for (const CameraFormat& format : FormatsOf(colour, false))
    if (strcasecmp(SizeText(format).c_str(), size.c_str()) == 0) {
      chosen.width = format.width;
      chosen.height = format.height;
      break;
    }
  // On refusal Apply stays enabled so the user can try again.
  if (!camera_.SetFormat(chosen)) return false;
  applyEnabled_ = false;
  return true;
}

}  // namespace tq::capture
