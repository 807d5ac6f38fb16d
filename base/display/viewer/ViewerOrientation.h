#pragma once
// Orientation of the displayed frame: the eight directions as point maps,
// the turns the user applies to the picture as displayed, and how the
// region of interest follows them.
#include <cstdint>

#include "TqBase.h"
#include "core/image/ImageRecord.h"

namespace tq::display {

enum class Turn { kMirror, kFlip, kLeft, kRight, k180 };

// A point of the written frame in 1/10000 of its size, y downwards.
struct RatioPoint {
  int32_t x;
  int32_t y;
};

// Where direction d (1..8) puts a point of the written frame.
RatioPoint MapPoint(int32_t direction, RatioPoint point);

// The direction after applying a turn to a picture shown in `current`.
int32_t DirectionAfterTurn(Turn turn, int32_t current);
// The region of interest after the turn (the whole-frame ratio maps onto itself).
RoiRatio TurnRoiRatio(Turn turn, const RoiRatio& roi);

// The point map (a direction number) that takes the picture shown in
// `current` to the one shown in `next`, and the ROI mapped by it (both
// corners mapped, then sorted).
int32_t DirectionChange(int32_t current, int32_t next);
RoiRatio ChangeRoiRatio(int32_t current, int32_t next, const RoiRatio& roi);

// Size of the oriented frame, and the frame turned into `target` (whose
// whole ROI must have that size and the source's type).
bool DirectionSwapsSides(int32_t direction);
TqResult OrientImage(int32_t direction, TqImageRec* source, TqImageRec* target);

}  // namespace tq::display
