#pragma once
// Geometry of a detected quadrilateral: how far it is turned from the axes
// and the upright rectangle it becomes once straightened.
#include "TqBase.h"

namespace tq {

// Skew of the quadrilateral from the edges P0->P1 and P2->P3, in degrees
// within [-45, 45): positive when they descend to the right (top-down
// coordinates).
double ComputeQuadSkewAngle(const TqRegionPos& region);

// Smallest and largest x and y of the four corners.
struct QuadExtent {
  int32_t minX, maxX, minY, maxY;
};
QuadExtent ExtentOf(const TqRegionPos& region);

// The straightened rectangle (TqGetImageRegionInfo). 3: null argument, or no
// width or height before or after straightening.
TqResult ComputeRegionInfo(const TqRegionPos* region, TqRegionInfo* info);

}  // namespace tq
