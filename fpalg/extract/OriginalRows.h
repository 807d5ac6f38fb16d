#pragma once
// In-place neighbourhood filters write row y while later rows still need the
// unfiltered rows above it. This keeps copies of the last few original rows
// so such a filter reads exactly what a second image buffer would hold.
#include <array>
#include <cstdint>
#include <cstring>

#include "Canvas.h"

namespace zv {

template <int Reach>
class OriginalRows {
 public:
  // Call save(y) for y = first, first+1, ... before writing row y; row(y+d)
  // for -Reach <= d <= Reach then gives the original row.
  explicit OriginalRows(const ImageView& image) : image_(image) {
    // Wider images would not fit the saved rows.
    if (image_.width > kCanvasWidth) image_.width = kCanvasWidth;
  }

  void save(int y) {
    if (first_ < 0) first_ = y;
    std::memcpy(slots_[Slot(y)].data(), image_.row(y), static_cast<size_t>(image_.width));
    last_ = y;
  }

  const uint8_t* row(int y) const {
    // Rows below the saved ones are not written yet; rows above the first
    // saved one are never written.
    if (first_ < 0 || y > last_ || y < first_) return image_.row(y);
    return slots_[Slot(y)].data();
  }

 private:
  static int Slot(int y) { return y % (Reach + 1); }

  ImageView image_;
  int first_ = -1;
  int last_ = -1;
  std::array<std::array<uint8_t, kCanvasWidth>, Reach + 1> slots_{};
};

// Runs a 3 x 3 filter in place over the canvas inside its margin: for each
// pixel, `visit(x, y, north, centre, south, out)` reads the original rows
// above, at and below y and writes out[x].
template <typename Visit>
void FilterInsideMargin3x3(const ImageView& image, Visit visit) {
  const int m = kCanvasMargin;
  if (image.width > kCanvasWidth) return;
  OriginalRows<1> original(image);
  for (int y = m; y < image.height - m; ++y) {
    original.save(y);
    const uint8_t* north = original.row(y - 1);
    const uint8_t* centre = original.row(y);
    const uint8_t* south = original.row(y + 1);
    uint8_t* out = image.row(y);
    for (int x = m; x < image.width - m; ++x) visit(x, y, north, centre, south, out);
  }
}

}  // namespace zv
