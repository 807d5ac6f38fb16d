/*
 * Draws outlines by plotting single pixels through set, which drops any point outside the picture,
 * and writes pixels_ out row by row through libpng. Each Rgb is handed to libpng as three
 * consecutive bytes.
 */
#include "RgbCanvas.h"

#include <png.h>

#include <cmath>
#include <cstdio>

void RgbCanvas::line(double x0, double y0, double x1, double y1, Rgb c) {
  // Steps are the longer axis span rounded up plus one, so plotted points are at most one pixel
  // apart. For example, (0,0) to (5,2) takes 6 steps and plots 7 points.
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
  }
}

void RgbCanvas::circle(double cx, double cy, double r, Rgb c) {
  // The sample count grows with the radius: 8 per unit plus 8, so r 6 gives 56 points. A zero
  // radius still plots 8 points at the centre.
  const int steps = static_cast<int>(8 * r) + 8;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979 * i / steps;
    set(static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy + r * std::sin(a))), c);
  }
}

void RgbCanvas::square(double cx, double cy, double half, Rgb c) {
  line(cx - half, cy - half, cx + half, cy - half, c);
  line(cx + half, cy - half, cx + half, cy + half, c);
  line(cx + half, cy + half, cx - half, cy + half, c);
  line(cx - half, cy + half, cx - half, cy - half, c);
}

bool RgbCanvas::savePng(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back here, and the structures and the file are released. A
  // failed create takes the same path.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels_[static_cast<size_t>(y) * width_]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The fclose result counts, since buffered data can fail to reach the disk only at close.
  return std::fclose(file) == 0;
}
