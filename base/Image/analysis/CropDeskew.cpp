#include "Image/analysis/CropDeskew.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/RegionGeometry.h"
#include "core/image/ImageView.h"

namespace tq {

TqResult CropDeskewRegion(const TqImageRec* source, TqImageRec* destination, const TqRegionPos* region) {
  if (!source || !destination || !region || source == destination || source->type != destination->type)
    return TQ_E_BAD_ARGUMENT;
  const int32_t w = RoiWidth(source->roi), h = RoiHeight(source->roi);
  const QuadExtent e = ExtentOf(*region);
  const int32_t x0 = std::max(e.minX, 0), x1 = std::min(e.maxX, w);
  const int32_t y0 = std::max(e.minY, 0), y1 = std::min(e.maxY, h);
  if (x0 >= x1 || y0 >= y1) return TQ_E_BAD_ARGUMENT;
  const int32_t cw = x1 - x0, ch = y1 - y0;

  // The crop box as rows of the source in memory order (bottom-up): the
  // rotation below is worked out for that orientation.
  const ImageROI box{source->roi.left + x0, source->roi.top + y0, source->roi.left + x1, source->roi.top + y1};
  const cv::Mat from = MemoryMat(*source)(MemoryRect(box, source->height));
  cv::Mat to = MemoryRoiMat(*destination);
  const int32_t wd = to.cols, hd = to.rows;

  const double t = ComputeQuadSkewAngle(*region);
  cv::Mat map = cv::getRotationMatrix2D(cv::Point2f(float(cw / 2), float(ch / 2)), -t, 1.0);
  map.convertTo(map, CV_32F);  // the single-precision map of the original 2-D rotation call

  // Where the centre of the quadrilateral's extent lands after the turn (in
  // top-down crop coordinates), moved onto the destination's centre.
  const double dx = (double(e.minX) + e.maxX) * 0.5 - x0 - cw / 2;
  const double dy = (double(e.minY) + e.maxY) * 0.5 - y0 - ch / 2;
  const double a = -t * 3.141592653589793 / 180.0;
  const double px = std::cos(a) * dx - std::sin(a) * dy + cw / 2;
  const double py = std::cos(a) * dy + std::sin(a) * dx + ch / 2;
  map.at<float>(0, 2) += float(wd / 2 - px);
  map.at<float>(1, 2) += float(py + hd / 2 - ch);

  cv::warpAffine(from, to, map, to.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return TQ_OK;
}

}  // namespace tq
