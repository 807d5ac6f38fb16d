/*
 * Computes picture measures on grey working copies. The difference measure scales both ROIs to at
 * most 640 on the long side, binarises them with Otsu and opens them as document detection does,
 * then takes their PSNR; only identical pictures give 0. Clarity is the spread of the absolute
 * Laplacian, and noise is the PSNR against a light blur. Both work on the full-size grey copy that
 * GreyCopyOfRoi also supplies to frame measurement.
 */
#include "Image/analysis/PictureMeasures.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/DocumentDetection.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "core/image/ImageView.h"

namespace tq {
namespace {

constexpr int32_t kDiversitySide = 640;

// The working size of the difference measure: at most 640 on the long side.
cv::Size DiversitySize(int32_t w, int32_t h) {
  if (w >= h && w > kDiversitySide)
    return {kDiversitySide, std::max(1, static_cast<int>(double(h) * kDiversitySide / w + 0.5))};
  if (w < h && h > kDiversitySide)
    return {std::max(1, static_cast<int>(double(w) * kDiversitySide / h + 0.5)), kDiversitySide};
  // Smaller ROIs keep their size and are never enlarged.
  return {w, h};
}

// The ROI scaled (nearest neighbour) to `size` as a grey image.
TqResult ScaledGrey(const TqImageRec& image, cv::Size size, TemporaryImage& out) {
  TqImageRec* grey = nullptr;
  if (TqResult r = CreateImageRecord(size.width, size.height, TQ_IMAGE_GRAY, kDefaultDpi, kDefaultDpi, &grey))
    return r;
  // From here on the grey target is owned by the caller's holder, so it is freed even when a later
  // step fails.
  out.reset(grey);
  if (image.type == TQ_IMAGE_GRAY) {
    cv::resize(MemoryRoiMat(image), MemoryMat(*grey), size, 0, 0, cv::INTER_NEAREST);
    return TQ_OK;
  }
  TqImageRec* colour = nullptr;
  if (TqResult r = CreateImageRecord(size.width, size.height, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &colour))
    return r;
  TemporaryImage colourOwner(colour);
  cv::resize(MemoryRoiMat(image), MemoryMat(*colour), size, 0, 0, cv::INTER_NEAREST);
  // Colour is scaled first in a temporary colour image, then turned grey by the ROI copy; the
  // temporary is freed on return.
  return CopyImageROI(colour, grey);
}

}  // namespace

double ComputePsnr(const cv::Mat& first, const cv::Mat& second) {
  cv::Mat difference;
  cv::absdiff(first, second, difference);
  // The squaring is done in float, since 255 squared does not fit in 8 bits.
  difference.convertTo(difference, CV_32F);
  difference = difference.mul(difference);
  const cv::Scalar sums = cv::sum(difference);
  const double s = sums[0] + sums[1] + sums[2];
  // Equal inputs would divide by zero inside the logarithm, so 0 is returned instead.
  if (s <= 1e-10) return 0;
  // The mean runs over every element of every channel. For binary pictures with 1 % of pixels
  // differing, mse = 0.01 x 255 x 255 and the PSNR is 20 dB.
  const double mse = s / double(first.total() * first.channels());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

TqResult GreyCopyOfRoi(const TqImageRec& image, TqImageRec** grey) {
  TqImageRec* out = nullptr;
  if (TqResult r = CreateImageRecord(RoiWidth(image.roi), RoiHeight(image.roi), TQ_IMAGE_GRAY, kDefaultDpi,
                                     kDefaultDpi, &out))
    return r;
  if (TqResult r = CopyImageROI(&image, out)) {
    // On a failed copy the new record is deleted here, and *grey is set only on success.
    DeleteImageRecord(out);
    return r;
  }
  *grey = out;
  return TQ_OK;
}

TqResult CompareImageDiversity(const TqImageRec* first, const TqImageRec* second, double* diversity) {
  if (!first || !second || !diversity || first == second || first->type != second->type ||
      RoiWidth(first->roi) != RoiWidth(second->roi) || RoiHeight(first->roi) != RoiHeight(second->roi))
    return TQ_E_BAD_ARGUMENT;
  const cv::Size size = DiversitySize(RoiWidth(first->roi), RoiHeight(first->roi));
  TemporaryImage a, b;
  if (TqResult r = ScaledGrey(*first, size, a)) return r;
  if (TqResult r = ScaledGrey(*second, size, b)) return r;
  OtsuBinarizeImage(a.get());
  OtsuBinarizeImage(b.get());
  cv::Mat viewA = MemoryMat(*a), viewB = MemoryMat(*b);
  OpenView(viewA);
  OpenView(viewB);
  const double psnr = ComputePsnr(viewA, viewB);
  // For black-and-white pictures the PSNR is -10 log10 of the share that
  // differs, which reaches 0 again when every pixel differs, the value that
  // also stands for "identical". Keep 0 for identical pictures only.
  const bool identical = cv::countNonZero(viewA != viewB) == 0;
  *diversity = identical ? 0.0 : std::max(psnr, kLeastDiversityOfDifferentPictures);
  return TQ_OK;
}

TqResult MeasureImageClarity(const TqImageRec* image, double* clarity) {
  if (!image || !clarity) return TQ_E_BAD_ARGUMENT;
  TqImageRec* grey = nullptr;
  if (TqResult r = GreyCopyOfRoi(*image, &grey)) return r;
  TemporaryImage owner(grey);
  cv::Mat laplacian, magnitude;
  cv::Laplacian(MemoryMat(*grey), laplacian, CV_16S, 3, 1, 0);
  cv::convertScaleAbs(laplacian, magnitude, 1, 0);
  cv::Scalar mean, deviation;
  cv::meanStdDev(magnitude, mean, deviation);
  *clarity = deviation[0];
  return TQ_OK;
}

TqResult MeasureImageNoise(const TqImageRec* image, double* noise) {
  if (!image || !noise) return TQ_E_BAD_ARGUMENT;
  TqImageRec* grey = nullptr;
  if (TqResult r = GreyCopyOfRoi(*image, &grey)) return r;
  TemporaryImage owner(grey);
  const cv::Mat view = MemoryMat(*grey);
  cv::Mat smoothed;
  // Edge pixels are smoothed with copies of themselves beyond the edge, so a
  // picture's border counts like its inside.
  cv::GaussianBlur(view, smoothed, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
  *noise = ComputePsnr(smoothed, view);
  return TQ_OK;
}

}  // namespace tq
