#pragma once
#include "Canvas.h"

namespace zv {

// One parallel pass over the binary ridge image inside the 8-pixel margin:
// clears background-block pixels and ridge pixels whose set neighbours all
// lie on one side, and sets valley pixels closed in on three or four sides.
void SmoothBinaryRidges(const ImageView& image, const BlockMap& map);

// Fills background holes inside ridges whose boundary, traced from the
// pixel above the hole, closes in fewer than 40 steps.
void FillSmallHoles(const ImageView& image);

}  // namespace zv
