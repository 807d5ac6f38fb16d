/*
 * Reads the ridge field between pixel centres by blending the four surrounding stored values.
 */
#include "RidgeField.h"

#include <cmath>

namespace fpsynth {

float RidgeField::sample(double x, double y) const {
  // Written as a negation so NaN coordinates also read as valley; x may equal width - 1 exactly,
  // which is why x1 falls back to x0 below.
  if (!(x >= 0.0 && y >= 0.0 && x <= width - 1.0 && y <= height - 1.0)) return -1.0f;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const int x1 = x0 + 1 < width ? x0 + 1 : x0;
  const int y1 = y0 + 1 < height ? y0 + 1 : y0;
  const float fx = static_cast<float>(x - x0);
  const float fy = static_cast<float>(y - y0);
  const float top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  const float bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

}  // namespace fpsynth
