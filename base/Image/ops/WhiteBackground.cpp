// A padded copy of an image on a white background.
#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"

namespace tq {
namespace {

constexpr int32_t kBorder = 20;
constexpr int kDarkLimit = 80;  // channels 0..80 connected to the border turn white

}  // namespace

TqResult CreateWhiteBackgroundImage(const TqImageRec* source, TqImageRec** out) {
  if (!source || !out) return TQ_E_BAD_ARGUMENT;
  // A picture too large to take the border has no padded size.
  if (source->width > INT32_MAX - 2 * kBorder || source->height > INT32_MAX - 2 * kBorder) return TQ_E_BAD_ARGUMENT;
  TqImageRec* record = nullptr;
  if (TqResult r = CreateImageRecord(source->width + 2 * kBorder, source->height + 2 * kBorder, source->type,
                                     kDefaultDpi, kDefaultDpi, &record))
    return r;
  TemporaryImage padded(record);
  const ImageROI middle{kBorder, kBorder, source->width + kBorder, source->height + kBorder};
  ApplyImageROI(&middle, padded.get());
  // A source whose ROI is not the whole picture does not fit the middle; the
  // copy refuses it and so does this function, rather than hand out a canvas
  // without the picture.
  if (TqResult r = CopyImageROI(source, padded.get())) return r;
  cv::Mat view = MemoryMat(*padded);
  const cv::Point seed(kBorder / 2, view.rows - 1 - kBorder / 2);
  cv::floodFill(view, seed, cv::Scalar::all(255), nullptr, cv::Scalar::all(0), cv::Scalar::all(kDarkLimit),
                8 | cv::FLOODFILL_FIXED_RANGE);
  *out = padded.release();
  return TQ_OK;
}

}  // namespace tq
