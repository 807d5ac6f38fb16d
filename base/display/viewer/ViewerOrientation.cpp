/*
 * Keeps the eight display directions and the five user turns in ratio units of 1/10000 of the
 * frame, so the results do not depend on pixel size. One table gives the direction a turn leads
 * to, the other the single point map between two directions; MapPoint applies that map to ROI
 * corners, and OrientImage applies the same change to pixels.
 */
#include "display/viewer/ViewerOrientation.h"

#include <algorithm>
#include <utility>

#include "Image/ops/PixelOps.h"

namespace tq::display {
namespace {

// The full side in ratio units: a coordinate c becomes kFull - c when its axis is reversed.
constexpr int32_t kFull = 10000;

// Rows: turns in the order of Turn; columns: current direction 1..8.
constexpr int32_t kAfterTurn[5][8] = {
    {2, 1, 8, 6, 7, 4, 5, 3},  // mirror
    {3, 8, 1, 7, 6, 5, 4, 2},  // flip
    {4, 7, 6, 8, 1, 2, 3, 5},  // turn left
    {5, 6, 7, 1, 8, 3, 2, 4},  // turn right
    {8, 3, 2, 5, 4, 7, 6, 1},  // turn 180
};

// Point map taking direction `row` to direction `column` (both 1..8).
constexpr int32_t kChange[8][8] = {
    {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 8, 7, 6, 5, 4, 3}, {3, 8, 1, 6, 7, 4, 5, 2}, {5, 7, 6, 1, 8, 2, 3, 4},
    {4, 6, 7, 8, 1, 3, 2, 5}, {6, 4, 5, 2, 3, 1, 8, 7}, {7, 5, 4, 3, 2, 8, 1, 6}, {8, 3, 2, 5, 4, 7, 6, 1},
};

}  // namespace

// For example, TQ_VIEWER_DIRECTION_LEFT takes (2000, 3000) to (3000, 8000); a direction matching
// none of the cases leaves the point as it is.
RatioPoint MapPoint(int32_t direction, RatioPoint p) {
  switch (direction) {
    case TQ_VIEWER_DIRECTION_MIRROR: return {kFull - p.x, p.y};
    case TQ_VIEWER_DIRECTION_FLIP: return {p.x, kFull - p.y};
    case TQ_VIEWER_DIRECTION_LEFT: return {p.y, kFull - p.x};
    case TQ_VIEWER_DIRECTION_RIGHT: return {kFull - p.y, p.x};
    case TQ_VIEWER_DIRECTION_LEFT_MIRROR: return {kFull - p.y, kFull - p.x};
    case TQ_VIEWER_DIRECTION_RIGHT_MIRROR: return {p.y, p.x};
    case TQ_VIEWER_DIRECTION_180: return {kFull - p.x, kFull - p.y};
    default: return p;
  }
}

int32_t DirectionAfterTurn(Turn turn, int32_t current) {
  // Out-of-range directions are clamped into 1..8, so 0 reads as 1 and 12 as 8; kLeft on direction
  // 1 reads kAfterTurn[2][0], giving 4.
  return kAfterTurn[static_cast<int>(turn)][std::clamp(current, 1, 8) - 1];
}

RoiRatio TurnRoiRatio(Turn turn, const RoiRatio& r) {
  // Each case writes the mapped corners already in left, top, right, bottom order: kLeft takes
  // {1000, 2000, 4000, 5000} to {2000, 6000, 5000, 9000}.
  switch (turn) {
    case Turn::kMirror: return {kFull - r.right, r.top, kFull - r.left, r.bottom};
    case Turn::kFlip: return {r.left, kFull - r.bottom, r.right, kFull - r.top};
    case Turn::kLeft: return {r.top, kFull - r.right, r.bottom, kFull - r.left};
    case Turn::kRight: return {kFull - r.bottom, r.left, kFull - r.top, r.right};
    case Turn::k180: return {kFull - r.right, kFull - r.bottom, kFull - r.left, kFull - r.top};
  }
  return r;
}

int32_t DirectionChange(int32_t current, int32_t next) {
  return kChange[std::clamp(current, 1, 8) - 1][std::clamp(next, 1, 8) - 1];
}

RoiRatio ChangeRoiRatio(int32_t current, int32_t next, const RoiRatio& roi) {
  const int32_t map = DirectionChange(current, next);
  const RatioPoint a = MapPoint(map, {roi.left, roi.top});
  const RatioPoint b = MapPoint(map, {roi.right, roi.bottom});
  // A map can send the top-left corner to any corner, so the two mapped points are sorted back
  // into order.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// True means the oriented frame has the source's width and height exchanged.
bool DirectionSwapsSides(int32_t direction) { return direction >= 4 && direction <= 7; }

TqResult OrientImage(int32_t direction, TqImageRec* source, TqImageRec* target) {
  switch (direction) {
    case TQ_VIEWER_DIRECTION_MIRROR: return MirrorImage(source, target);
    case TQ_VIEWER_DIRECTION_FLIP: return FlipImageVertical(source, target);
    case TQ_VIEWER_DIRECTION_LEFT: return RotateImageLeft(source, target);
    case TQ_VIEWER_DIRECTION_RIGHT: return RotateImageRight(source, target);
    case TQ_VIEWER_DIRECTION_LEFT_MIRROR: return RotateImageLeftMirror(source, target);
    case TQ_VIEWER_DIRECTION_RIGHT_MIRROR: return RotateImageRightMirror(source, target);
    case TQ_VIEWER_DIRECTION_180: return RotateImage180(source, target);
    // Directions not listed above copy the source's ROI into target unchanged.
    default: return CopyImageROI(source, target);
  }
}

}  // namespace tq::display
