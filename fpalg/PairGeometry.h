#pragma once
// Small pieces of matching geometry shared by the quick scorer and the 1:N
// pre-scores.
#include <cstdint>

#include "MinutiaSet.h"
#include "Numeric.h"

namespace zv {

struct PairTransform {
  int rotation = 0;
  int xShift = 0;
  int yShift = 0;
};

// Shift that puts B's minutia onto A's under rotation r (B to A), computed in
// single precision in this order and truncated.
inline PairTransform ShiftForRotation(const SetMinutia& a, const SetMinutia& b, int r) {
  const auto r16 = static_cast<int16_t>(r);
  const float c = CosDeg(r16);
  const float s = SinDeg(r16);
  const float bx = static_cast<float>(b.x);
  const float by = static_cast<float>(b.y);
  const float x = static_cast<float>(a.x) - c * bx + s * by;
  const float y = static_cast<float>(a.y) - s * bx - c * by;
  return {r, TruncToInt(x), TruncToInt(y)};
}

// Rotation and shift that carry B's minutia onto A's.
inline PairTransform TransformFromPair(const SetMinutia& a, const SetMinutia& b) {
  int r = a.direction - b.direction;
  if (r < 0) r += 360;
  return ShiftForRotation(a, b, r);
}

// Start index over a list sorted by decreasing distance: entry v is the
// position of the first element whose distance is at most v, 27 when there is
// none (v below the smallest distance).
template <typename DistanceAt>
void BuildStartIndex(uint8_t* entries, int length, int n, DistanceAt distanceAt) {
  int p = n;
  for (int v = 0; v < length; ++v) {
    while (p > 0 && distanceAt(p - 1) <= v) --p;
    entries[v] = static_cast<uint8_t>(p == n ? kSetCapacity : p);
  }
}

}  // namespace zv
