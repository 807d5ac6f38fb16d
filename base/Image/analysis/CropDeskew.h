#pragma once
// Cutting a detected document out of a picture and turning it upright.
#include "core/image/ImageRecord.h"

namespace tq {

// Turns the part of the source ROI under the quadrilateral so that its edges
// become axis-parallel and centres it in the destination ROI (any size);
// destination pixels that come from outside the quadrilateral's box are
// black (TqSplitImageRegion). 3: null argument, same image, types differ, or
// the quadrilateral lies wholly outside the source ROI.
TqResult CropDeskewRegion(const TqImageRec* source, TqImageRec* destination, const TqRegionPos* region);

}  // namespace tq
