#pragma once
// A small RGB picture to draw stages into and save as PNG.
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

class RgbCanvas {
 public:
  RgbCanvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  void set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = c;
  }
  void line(double x0, double y0, double x1, double y1, Rgb c);
  void circle(double cx, double cy, double r, Rgb c);
  void square(double cx, double cy, double half, Rgb c);
  // Writes an 8-bit RGB PNG; false on failure.
  bool savePng(const std::string& path) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};
