/*
 * Measures a quadrilateral given by four corners. Its skew comes from the two edges P0->P1 and
 * P2->P3. Its straightened box is found in three steps: every corner is turned by minus the skew
 * about the middle of the corners' bounding box, the upright box of the turned points is taken,
 * and that box's top-left corner and centre are turned back by the skew. ExtentOf supplies both
 * that middle and the early check that the corners span some width and height.
 */
#include "Image/analysis/RegionGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq {
namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

double EdgeAngle(const TqRegionPoint& a, const TqRegionPoint& b) {
  // Slope angle in degrees, within (-90, 90). Callers deal with edges of equal x before calling,
  // so a vertical edge never reaches the division.
  return std::atan(double(int64_t{b.y} - a.y) / double(int64_t{b.x} - a.x)) / kDegree;
}

// Truncation towards zero into 32 bits; values beyond the range (only from
// absurd corner coordinates) stick to its ends instead of being undefined.
int32_t Trunc32(double value) {
  // The negated comparison also sends NaN to INT32_MIN.
  if (!(value > double(INT32_MIN))) return INT32_MIN;
  if (value >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

double ComputeQuadSkewAngle(const TqRegionPos& region) {
  const TqRegionPoint* p = region.points;
  const bool vertical1 = p[0].x == p[1].x, vertical2 = p[2].x == p[3].x;
  if (vertical1 && vertical2) return 0;
  double r;
  if (vertical1 || vertical2) {
    double theta = vertical1 ? EdgeAngle(p[2], p[3]) : EdgeAngle(p[0], p[1]);
    if (theta < 0) theta += 180;
    // Example: the other edge at -88 degrees becomes 92, its average with the vertical's 90 is 91,
    // and the fold at the end returns 1.
    r = (theta + 90) / 2;
  } else {
    double t1 = EdgeAngle(p[0], p[1]), t2 = EdgeAngle(p[2], p[3]);
    // Edges on either side of the vertical (say 89 and -89 degrees) are
    // nearly parallel; bring both into [0, 180) before averaging them.
    if (std::fabs(t1 - t2) - 90 > 1e-6) {
      if (t1 < 0) t1 += 180;
      if (t2 < 0) t2 += 180;
    }
    r = (t1 + t2) / 2;
    if (r < 0) r += 180;
  }
  // Folds r from [0, 180) into [-45, 45): 150 becomes -30, 100 becomes 10, 30 stays.
  if (r >= 135) return r - 180;
  if (r >= 45) return r - 90;
  return r;
}

QuadExtent ExtentOf(const TqRegionPos& region) {
  QuadExtent e{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (const TqRegionPoint& p : region.points) {
    e.minX = std::min(e.minX, p.x);
    e.maxX = std::max(e.maxX, p.x);
    e.minY = std::min(e.minY, p.y);
    e.maxY = std::max(e.maxY, p.y);
  }
  return e;
}

TqResult ComputeRegionInfo(const TqRegionPos* region, TqRegionInfo* info) {
  if (!region || !info) return TQ_E_BAD_ARGUMENT;
  const QuadExtent e = ExtentOf(*region);
  if (e.minX >= e.maxX || e.minY >= e.maxY) return TQ_E_BAD_ARGUMENT;
  const double t = ComputeQuadSkewAngle(*region);
  // Midpoints are taken in 64 bits so the sum of two extreme coordinates cannot overflow.
  const int64_t u = (int64_t{e.minX} + e.maxX) / 2, c = (int64_t{e.minY} + e.maxY) / 2;

  const double phi = -t * kDegree;
  int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
  int64_t top = left, bottom = right;
  for (const TqRegionPoint& p : region->points) {
    const double dx = double(p.x - u), dy = double(p.y - c);
    const int64_t x = u + Trunc32(std::cos(phi) * dx - std::sin(phi) * dy);
    const int64_t y = c + Trunc32(std::sin(phi) * dx + std::cos(phi) * dy);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  if (left >= right || top >= bottom) return TQ_E_BAD_ARGUMENT;

  const double psi = t * kDegree, cs = std::cos(psi), sn = std::sin(psi);
  const double l = double(left - u), tp = double(top - c);
  const double ox = double((left + right) / 2 - u), oy = double((top + bottom) / 2 - c);
  // Example: corners (0,0), (10,0), (10,4), (0,4) give skew 0 and centre (5,2), so width 10,
  // height 4, top-left (0,0) and centre (5,2).
  info->width = Trunc32(double(right - left));
  info->height = Trunc32(double(bottom - top));
  info->angle = t;
  info->x = Trunc32(double(u) + Trunc32(cs * l - sn * tp));
  info->y = Trunc32(double(c) + Trunc32(cs * tp + sn * l));
  info->centreX = Trunc32(double(u) + Trunc32(cs * ox - sn * oy));
  info->centreY = Trunc32(double(c) + Trunc32(cs * oy + sn * ox));
  return TQ_OK;
}

}  // namespace tq
