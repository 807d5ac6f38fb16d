#pragma once
// Coarse pattern class 0..4 of a print: proposed by tracing long ridge lines
// (confidence 2), then confirmed or changed by the singular points
// (confidence 1).
#include <cstdint>

#include "Canvas.h"
#include "SingularPoints.h"

namespace zv {

struct PatternClass {
  uint8_t kind = 0;        // 0..4
  uint8_t confidence = 0;  // 2 traced only, 1 decided by singular points
};

// Classifies the binary ridge image (ridges 1), which it inverts while it
// works and gives back unchanged.
PatternClass ClassifyPattern(const ImageView& binary, const BlockMap& map, int pointCount, const SingularPoint* points);

// The rules by which singular points confirm or change a traced class.
PatternClass RefineClassBySingularPoints(int traced, const BlockMap& map, int width, int height, int pointCount,
                                         const SingularPoint* points);

// 1 when both points have their whole 5 x 5 block neighbourhood on the grid
// and in the foreground.
int CheckTwoCoresInside(const BlockMap& map, const SingularPoint* points);

// Looks at up to 15 block rows below the first point over five columns:
// 3 when codes 2..4 outnumber codes 6..7, 2 when fewer, 0 when equal.
int SlantBelowCore(const BlockMap& map, const SingularPoint& point);

}  // namespace zv
