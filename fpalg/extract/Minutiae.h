#pragma once
// Ridge endings and bifurcations of the skeleton: found, checked against
// the artefacts of noise, breaks, spurs, blobs and the print's edge, thinned
// to the most isolated 27, and given a direction.
#include <cstdint>

#include "Canvas.h"

namespace zv {

enum MinutiaType : uint8_t { kRidgeEnding = 1, kBifurcation = 2 };

struct Minutia {
  int16_t direction = 0;  // degrees 0..359, image axes
  int16_t x = 0;          // 2-pixel units
  int16_t y = 0;
  uint8_t type = kRidgeEnding;
};

constexpr int kMaxCandidates = 200;
constexpr int kMaxKeptMinutiae = 27;

// Fills up to 27 minutiae in scan order and returns quality x 256 + count,
// the quality being the percentage of candidates that survived the checks;
// 0 when there is no candidate.
int TraceMinutiae(const ImageView& skeleton, const BlockMap& map, Minutia out[kMaxKeptMinutiae]);

// Direction from an ending into its ridge: over 5 steps (short) or the mean
// over 7 and 10 steps (long).
int EndingDirection(const ImageView& skeleton, Point ending, bool longForm);
// Direction from the stem of a fork into it.
int BifurcationDirection(const ImageView& skeleton, Point fork);

// How isolated a candidate is among all candidates (those at its own
// position aside): the 4-pixel ring of its nearest neighbour, one more for a
// fork, and 7 when nothing lies within 28 pixels.
int IsolationScore(const Point* positions, int count, Point at, bool fork);

// Within margin of every edge and with the 3 x 3 blocks around the pixel's
// block all in the foreground.
bool IsWellInside(const ImageView& skeleton, const BlockMap& map, Point p, int margin);

}  // namespace zv
