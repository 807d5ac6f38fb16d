#include "identity/signing/InkLines.h"

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

// Coverage of the pixel whose centre is (px, py) by a round-capped line of
// half width `radius` from a to b: one pixel of anti-aliasing at the edge.
double Coverage(double px, double py, const QPointF& a, const QPointF& b, double radius) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((px - a.x()) * dx + (py - a.y()) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double distance = std::hypot(px - (a.x() + t * dx), py - (a.y() + t * dy));
  return std::clamp(radius + 0.5 - distance, 0.0, 1.0);
}

// Black laid over a pixel with coverage c (source over, straight alpha).
void Blend(uint8_t* pixel, int32_t bitCount, double c) {
  if (bitCount == 24) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(std::lround(pixel[i] * (1 - c)));
    return;
  }
  const double alpha = pixel[3] / 255.0;
  const double out = c + alpha * (1 - c);
  for (int i = 0; i < 3; ++i)
    pixel[i] = out > 0 ? static_cast<uint8_t>(std::lround(pixel[i] * alpha * (1 - c) / out)) : 0;
  pixel[3] = static_cast<uint8_t>(std::lround(out * 255));
}

}  // namespace

// Drawn here rather than through a painter: the lines are a few pixels long,
// and a painter may hand large strokes to worker threads of its own.
void DrawInkLines(uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t bitCount,
                  std::span<const InkLine> lines) {
  if (!bits || width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32)) return;
  const int32_t bytes = bitCount / 8;
  for (const InkLine& line : lines) {
    const double radius = std::max(line.width, 0.0) / 2;
    const double reach = radius + 1;
    const double left = std::min(line.from.x(), line.to.x()) - reach, right = std::max(line.from.x(), line.to.x()) + reach;
    const double top = std::min(line.from.y(), line.to.y()) - reach, bottom = std::max(line.from.y(), line.to.y()) + reach;
    if (!(right >= 0 && bottom >= 0 && left < width && top < height)) continue;  // also NaN
    const auto x0 = static_cast<int32_t>(std::max(0.0, std::floor(left)));
    const auto x1 = static_cast<int32_t>(std::min(double(width - 1), std::ceil(right)));
    const auto y0 = static_cast<int32_t>(std::max(0.0, std::floor(top)));
    const auto y1 = static_cast<int32_t>(std::min(double(height - 1), std::ceil(bottom)));
    for (int32_t y = y0; y <= y1; ++y) {
      // Rows are stored bottom-up.
      uint8_t* row = bits + static_cast<int64_t>(height - 1 - y) * stride;
      for (int32_t x = x0; x <= x1; ++x) {
        const double c = Coverage(x + 0.5, y + 0.5, line.from, line.to, radius);
        if (c > 0) Blend(row + int64_t{x} * bytes, bitCount, c);
      }
    }
  }
}

}  // namespace tq
