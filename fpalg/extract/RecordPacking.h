#pragma once
#include <cstdint>

#include "Canvas.h"
#include "PatternClass.h"
#include "SingularPoints.h"

namespace zv {

// How much the ridge flow turns along the ring of 12 blocks around a point
// (2-pixel units): 0..8, 0 near the grid's edge or the background.
int RingRoughness(const BlockMap& map, int x2, int y2);

// Distance (2-pixel units) from the foreground centre (pixels) to the
// nearest singular point of reliability 8 or more; 255 when there is none.
int CoreDistance(const SingularPoint* points, int count, int centreX, int centreY);

// The 3-byte record entry of a singular point.
void PackSingularEntry(const SingularPoint& point, uint8_t entry[3]);

// Traces the minutiae of the skeleton and writes the 128-byte TzRecord with
// the singular points, the period histogram and the pattern class. Returns
// quality x 256 + minutiae count, 0 (record left zero) when there was no
// candidate.
int PackTzRecord(const WorkImage& work, uint8_t record[128], PatternClass pattern);

}  // namespace zv
