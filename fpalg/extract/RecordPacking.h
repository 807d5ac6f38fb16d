#pragma once
#include <cstdint>

#include "Canvas.h"
#include "PatternClass.h"

namespace zv {

// How much the ridge flow turns along the ring of 12 blocks around a point
// (2-pixel units): 0..8, 0 near the grid's edge or the background.
int RingRoughness(const BlockMap& map, int x2, int y2);

// Traces the minutiae of the skeleton and writes the 128-byte TzRecord with
// the singular points, the period histogram and the pattern class. Returns
// quality x 256 + minutiae count, 0 (record left zero) when there was no
// candidate.
int PackTzRecord(const WorkImage& work, uint8_t record[128], PatternClass pattern);

}  // namespace zv
