#pragma once
#include "Canvas.h"

namespace zv {

// p becomes 255 - p over the whole image (ridges turn bright).
void InvertImage(const ImageView& image);

// Levels the image to mean 120 and a standard deviation of about 60,
// measured inside the 8-pixel margin. Returns 0 for an image without
// variance there (nothing is changed then), else 1.
int NormalizeContrast(const ImageView& image);

// 3 x 3 binomial smoothing inside the 8-pixel margin.
void SmoothImage(const ImageView& image);

}  // namespace zv
