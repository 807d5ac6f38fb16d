#pragma once
// How every later stage reads the one-pixel skeleton: any non-zero pixel is
// set (pruning marks pixels with 3 while it works).
#include "Canvas.h"

namespace zv {

enum SkeletonPixelKind : int {
  kIsolatedPixel = -1,
  kRidgePixel = 0,
  kEndingPixel = 1,
  kBifurcationPixel = 2,
  kComplexPixel = 3,
};

// -1 isolated, 1 ending, 0 on a ridge (two neighbours, or three that touch
// each other), 2 bifurcation, 3 four or more neighbours.
int ClassifySkeletonPixel(const ImageView& image, int x, int y);

// First set pixel of the 3 x 3 neighbourhood in row-major order that is
// neither the centre nor one of the excluded pixels; the centre when none.
Point FirstRidgeNeighbour(const ImageView& image, Point centre, Point excluded1 = kNoPoint,
                          Point excluded2 = kNoPoint);

struct RidgeStep {
  Point next;
  int count = 0;  // 1 the ridge goes on; 0 it ends; 2 it branches; 3 more
};

// One step along a ridge from current, away from previous (kNoPoint at the
// start of a walk). The next pixel is current itself unless count is 1.
RidgeStep NextRidgePixel(const ImageView& image, Point current, Point previous);

}  // namespace zv
