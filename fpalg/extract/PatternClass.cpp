/*
 * Classifies a print. The binary image is inverted, handed to the ridge tracer for a proposed
 * class, and inverted back. The proposal is then kept or replaced by rules on the one or two
 * singular points and the orientation codes of the block map.
 */
#include "PatternClass.h"

#include "RidgeTrace.h"
#include "fpalg/Numeric.h"

namespace zv {
namespace {

constexpr int kReliable = 10;
constexpr int kCloseCores = 80;  // canvas pixels

// Treats the image as width x height consecutive bytes of 0 or 1; applied twice it restores them.
void InvertBinary(const ImageView& image) {
  const size_t n = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) image.pixels[i] = static_cast<uint8_t>(1 - image.pixels[i]);
}

// Coordinates are in 2-pixel units and are doubled to pixels. Example: width 216 accepts x2 from
// 54 to 162.
bool InCentralHalf(const SingularPoint& p, int width, int height) {
  const int x2 = static_cast<uint8_t>(2 * p.x);
  const int y2 = static_cast<uint8_t>(2 * p.y);
  return width / 4 <= x2 && x2 <= width - width / 4 && height / 4 <= y2 && y2 <= height - height / 4;
}

PatternClass Decided(int kind) { return {static_cast<uint8_t>(kind), 1}; }

}  // namespace

int CheckTwoCoresInside(const BlockMap& map, const SingularPoint* points) {
  for (int i = 0; i < 2; ++i) {
    // Coordinates divided by 4 give the block. A single block reading 0 in either 5 x 5
    // neighbourhood gives 0, and points must hold two entries.
    const int col = points[i].x / 4;
    const int row = points[i].y / 4;
    for (int dr = -2; dr <= 2; ++dr) {
      for (int dc = -2; dc <= 2; ++dc) {
        if (map.get(col + dc, row + dr) == 0) return 0;
      }
    }
  }
  return 1;
}

int SlantBelowCore(const BlockMap& map, const SingularPoint& point) {
  const int col = point.x / 4;
  const int row = point.y / 4;
  int falling = 0;  // codes 2..4
  int rising = 0;   // codes 6..7
  // Stops at the grid's last row and skips columns off the grid. A tie, including no code in range
  // at all, gives 0.
  for (int r = row + 1; r <= row + 15 && r < map.rows; ++r) {
    for (int c = col - 2; c <= col + 2; ++c) {
      if (c < 0 || c >= map.cols) continue;
      const int code = map.at(c, r);
      if (code >= 2 && code <= 4) ++falling;
      if (code >= 6 && code <= 7) ++rising;
    }
  }
  if (falling > rising) return 3;
  if (falling < rising) return 2;
  return 0;
}

PatternClass RefineClassBySingularPoints(int traced, const BlockMap& map, int width, int height, int pointCount,
                                         const SingularPoint* points) {
  // Whatever no rule decides keeps the traced class at confidence 2.
  const PatternClass kept{static_cast<uint8_t>(traced), 2};
  const int r0 = pointCount > 0 ? points[0].reliability : 0;
  const int r1 = pointCount > 1 ? points[1].reliability : 0;
  const int d0 = pointCount > 0 ? points[0].direction : 0;
  switch (traced) {
    case 0:
      if (pointCount == 2) {
        // Two points both strictly above 10 decide class 1. Otherwise two points in the central
        // half decide 1 or 0 by CheckTwoCoresInside.
        if (r0 > kReliable && r1 > kReliable) return Decided(1);
        if (InCentralHalf(points[0], width, height) && InCentralHalf(points[1], width, height)) {
          return Decided(CheckTwoCoresInside(map, points));
        }
        return kept;
      }
      // One point of reliability at least 10: direction 2..8 means class 1, and any other lets the
      // slant below it pick 3, 2 or 0.
      if (pointCount == 1 && r0 >= kReliable) {
        return Decided(d0 >= 2 && d0 <= 8 ? 1 : SlantBelowCore(map, points[0]));
      }
      return kept;
    case 1:
      // Class 1 falls back to 0 with no point, or with one point whose direction is 10..16.
      if (pointCount == 0) return Decided(0);
      if (pointCount == 1 && d0 >= 10 && d0 <= 16) return Decided(0);
      return kept;
    case 2:
    case 3:
      if (pointCount == 2 && r0 >= kReliable && r1 >= kReliable) {
        const int dx = points[0].x - points[1].x;
        const int dy = points[0].y - points[1].y;
        // The points are in 2-pixel units, so 4 times the squared distance under the root gives
        // pixels. Example: dx 30, dy 16 gives sqrt(4624) = 68, below 80, so class 1.
        if (IntSqrt(4 * (dx * dx + dy * dy)) < kCloseCores) return Decided(1);
      }
      return kept;
    case 4:
      // One point gives the slant if it is reliable, else 0; two points always give 0.
      if (pointCount == 1) return Decided(r0 >= kReliable ? SlantBelowCore(map, points[0]) : 0);
      if (pointCount == 2) return Decided(0);
      return kept;
    default:
      return kept;
  }
}

PatternClass ClassifyPattern(const ImageView& binary, const BlockMap& map, int pointCount, const SingularPoint* points) {
  // The second inversion runs after the rules, so the caller gets the image back as it was.
  InvertBinary(binary);
  const int traced = RidgeTraceClass(binary);
  const PatternClass result = RefineClassBySingularPoints(traced, map, binary.width, binary.height, pointCount, points);
  InvertBinary(binary);
  return result;
}

}  // namespace zv
