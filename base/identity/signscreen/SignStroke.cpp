/*
 * Draws signature ink into a SignCanvas's alpha image. ApplyStrokePoint keeps the image at the
 * event's area size and bounds the point. It takes the point's width from StrokeWidth and draws
 * from the previous point with DrawStrokeSegment. That function gets a tapering run of points from
 * InterpolateStroke, which places them with PointAlongSegment, and hands the run to DrawInkLines
 * as joined lines.
 */
#include "identity/signscreen/SignStroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/image/ImageRecord.h"
#include "identity/signing/InkLines.h"

namespace tq {

SignCanvas::~SignCanvas() { FreeImage(); }

void SignCanvas::FreeImage() {
  DeleteImageRecord(image);
  image = nullptr;
}

void SignCanvas::Clear() {
  // Clear fills height times widthStep bytes, so any row padding is filled as well.
  if (image) std::memset(image->bits, SignImageBackground, size_t(image->height) * size_t(image->widthStep));
}

int32_t StrokeWidth(int32_t pressure, int32_t pressureMax, int32_t penWidth) {
  // The arithmetic is in 64 bits so large pressures cannot overflow. With base 10, pressureMax
  // 1024 and pressure 512, the width is 9*511/1023 + 1 = 5. Pressure 0 gives -9/1023 = 0, plus 1,
  // so width 1.
  const int64_t base = penWidth == 0 ? 6 : penWidth >= kMaxStrokeWidth ? kMaxStrokeWidth : penWidth;
  // A range of one step has no slope: the point is drawn at the base width.
  const int64_t width =
      pressureMax == 1 ? base : (base - 1) * (int64_t{pressure} - 1) / (int64_t{pressureMax} - 1) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(width, 1, kMaxStrokeWidth));
}

bool PointAlongSegment(float x0, float y0, float x1, float y1, float distance, float* x, float* y) {
  if (x0 == x1 && y0 == y1) return false;
  if (x0 == x1) {
    *x = x0;
    *y = y1 < y0 ? y0 - distance : y0 + distance;
  } else if (y0 == y1) {
    *x = x1 < x0 ? x0 - distance : x0 + distance;
    *y = y0;
  } else {
    const float slope = (y1 - y0) / (x1 - x0);
    // e is the x offset: distance / sqrt(1 + slope²). With slope 1 and distance √2, e is 1, so the
    // point moves by (1, 1).
    float e = std::sqrt(distance * distance / (slope * slope + 1));
    if (x0 > x1) e = -e;
    *x = x0 + e;
    *y = y0 + slope * e;
  }
  return true;
}

void InterpolateStroke(const SignStrokePoint& p0, const SignStrokePoint& p1, std::vector<SignStrokePoint>* run) {
  run->clear();
  // Widths 3 and 6 give steps 3: points at a third and two thirds of the length with widths 4 and
  // 5, plus both ends.
  const int32_t steps = std::abs(p0.width - p1.width);
  run->push_back(p0);
  if (steps != 0 && !(p0.x == p1.x && p0.y == p1.y)) {
    const float length = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
    const float step = length / static_cast<float>(steps);
    for (int32_t k = 1; k < steps; ++k) {
      SignStrokePoint point;
      PointAlongSegment(p0.x, p0.y, p1.x, p1.y, static_cast<float>(k) * step, &point.x, &point.y);
      point.width = p0.width < p1.width ? p0.width + k : p0.width - k;
      run->push_back(point);
    }
  }
  run->push_back(p1);
}

void DrawStrokeSegment(TqAlphaImageRec& image, const SignStrokePoint& from, const SignStrokePoint& to) {
  std::vector<SignStrokePoint> run;
  InterpolateStroke(from, to, &run);
  std::vector<InkLine> lines;
  for (size_t i = 0; i + 1 < run.size(); ++i)
    lines.push_back({QPointF(run[i].x, run[i].y), QPointF(run[i + 1].x, run[i + 1].y), double(run[i].width)});
  DrawInkLines(image.bits, image.width, image.height, image.widthStep, 32, lines);
}

void ApplyStrokePoint(SignCanvas& canvas, const StrokeEvent& event) {
  // A change of area size drops the old ink; a new image of the new size is made just below.
  if (canvas.image && (canvas.image->width != event.width || canvas.image->height != event.height))
    canvas.FreeImage();
  const bool areaValid = event.width > 0 && event.height > 0 && event.width <= kMaxSignAreaSide &&
                         event.height <= kMaxSignAreaSide;
  if (!canvas.image && areaValid &&
      CreateAlphaImageRecord(event.width, event.height, kDefaultDpi, kDefaultDpi, &canvas.image) == TQ_OK)
    canvas.Clear();
  if (!canvas.image) return;
  // An invalid pressure leaves the image made or kept but draws nothing and keeps the stored
  // points.
  if (event.pressureMax <= 0 || event.pressure < 0 || event.pressure > event.pressureMax) return;
  if (!std::isfinite(event.x) || !std::isfinite(event.y)) return;

  const SignStrokePoint point{static_cast<float>(std::clamp(event.x, 0.0, double(event.width))),
                              static_cast<float>(std::clamp(event.y, 0.0, double(event.height))),
                              StrokeWidth(event.pressure, event.pressureMax, event.penWidth)};
  // On a first point the segment runs from the point to itself, which draws a single dot;
  // otherwise it starts at the last point.
  canvas.previous = event.firstPoint != 0 ? point : canvas.current;
  canvas.current = point;
  DrawStrokeSegment(*canvas.image, canvas.previous, canvas.current);
}

}  // namespace tq
