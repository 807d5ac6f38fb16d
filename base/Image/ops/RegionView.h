#pragma once
// Internal helpers of the pixel operations: views of a ROI and the argument
// checks in their fixed order.
#include <memory>
#include <opencv2/core.hpp>

#include "core/image/ImageView.h"

namespace tq {

struct ImageRecordDeleter {
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
// A temporary image, freed on every way out.
using TemporaryImage = std::unique_ptr<TqImageRec, ImageRecordDeleter>;

// A matrix over exactly the ROI, memory order (its row 0 is the ROI's bottom
// row). It is made from a bare pointer, so OpenCV knows nothing of the pixels
// around it: filters treat the ROI's edges as the picture's edges and never
// read outside.
template <typename Image>
cv::Mat RegionView(const Image& image) {
  const int32_t bpp = BytesPerPixel(image);
  uint8_t* start = PictureRow(image, image.roi.bottom - 1) + image.roi.left * bpp;
  const int type = bpp == 4 ? CV_8UC4 : bpp == 3 ? CV_8UC3 : CV_8UC1;
  return cv::Mat(RoiHeight(image.roi), RoiWidth(image.roi), type, start, static_cast<size_t>(image.widthStep));
}

// Start of ROI row y (0 = the ROI's top row).
template <typename Image>
uint8_t* RoiRow(const Image& image, int32_t y) {
  return PictureRow(image, image.roi.top + y) + image.roi.left * BytesPerPixel(image);
}

inline bool SameRoiSize(const ImageROI& a, const ImageROI& b) {
  return RoiWidth(a) == RoiWidth(b) && RoiHeight(a) == RoiHeight(b);
}

// Checks of an operation that may work in place: 3 for a null source, or a
// distinct destination of another type or ROI size. Sets *inPlace.
inline TqResult CheckInPlacePair(const TqImageRec* source, const TqImageRec* destination, bool* inPlace) {
  if (!source) return TQ_E_BAD_ARGUMENT;
  *inPlace = !destination || destination == source;
  if (*inPlace) return TQ_OK;
  if (source->type != destination->type || !SameRoiSize(source->roi, destination->roi)) return TQ_E_BAD_ARGUMENT;
  return TQ_OK;
}

// Checks of an operation that needs two images.
inline TqResult CheckDistinctPair(const TqImageRec* source, const TqImageRec* destination, bool sameType,
                                  bool sameSize) {
  if (!source || !destination || source == destination) return TQ_E_BAD_ARGUMENT;
  if (sameType && source->type != destination->type) return TQ_E_BAD_ARGUMENT;
  if (sameSize && !SameRoiSize(source->roi, destination->roi)) return TQ_E_BAD_ARGUMENT;
  return TQ_OK;
}

}  // namespace tq
