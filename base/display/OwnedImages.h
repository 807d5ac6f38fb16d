#pragma once
// Image records owned by a window's record, freed with it.
#include <memory>

#include "Image/ops/RegionView.h"
#include "core/image/ImageRecord.h"

namespace tq::display {

struct AlphaImageRecordDeleter {
  void operator()(TqAlphaImageRec* image) const { DeleteImageRecord(image); }
};

using OwnedImage = TemporaryImage;
using OwnedAlphaImage = std::unique_ptr<TqAlphaImageRec, AlphaImageRecordDeleter>;

// A copy of the image's ROI as a new image, whole ROI (null for null).
// 0, or the creation's code with `out` left empty.
TqResult CopyImageRoi(const TqImageRec* source, OwnedImage* out);
TqResult CopyImageRoi(const TqAlphaImageRec* source, OwnedAlphaImage* out);

// A 24-bit colour copy of the image's ROI into `target`, reusing `target`'s
// pixels when it already has the ROI's size (grey sources are widened).
TqResult CopyRoiAsColour(const TqImageRec& source, OwnedImage* target);

}  // namespace tq::display
