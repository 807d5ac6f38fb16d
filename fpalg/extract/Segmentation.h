#pragma once
#include "Canvas.h"

namespace zv {

// Marks the 8 x 8 blocks that hold fingerprint (1) in the work image's
// block map, keeps only the part connected to the print's centre, and
// records the foreground percentage and centre. Reads the canvas before
// inversion (ridges dark). Returns 1 when a foreground was found, else 0.
int SegmentForeground(WorkImage& work);

}  // namespace zv
