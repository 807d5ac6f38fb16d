#pragma once
// Pattern proposal from long ridge lines: ridges bent like an arch (type 1)
// or a bowl (type 3), counted across the print as it lies and turned a
// quarter turn.
#include "Canvas.h"

namespace zv {

// Image with ridges 0 and valleys 1. Returns the proposed class 0..4.
int RidgeTraceClass(const ImageView& image);

// One horizontal run of ridge pixels chosen by the tracer.
struct RidgeLine {
  int row = 0;
  int first = 0;  // first and last column of the run
  int last = 0;
  int width() const { return last - first + 1; }
};

// Binary image seen as it is or turned a quarter turn (its right-hand
// column becoming the top row).
class TraceView {
 public:
  TraceView(const ImageView& image, bool turned)
      : image_(image), turned_(turned), width_(turned ? image.height : image.width),
        height_(turned ? image.width : image.height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  int at(int col, int row) const {
    return turned_ ? image_.at(image_.width - 1 - row, col) : image_.at(col, row);
  }
  // Outside reads as valley.
  int get(int col, int row) const {
    return col < 0 || row < 0 || col >= width_ || row >= height_ ? 1 : at(col, row);
  }

 private:
  ImageView image_;
  bool turned_;
  int width_;
  int height_;
};

// 1 arch-shaped, 3 bowl-shaped, 2 undecided. Open for tests.
int RidgeLineType(const TraceView& view, const RidgeLine& line);

}  // namespace zv
