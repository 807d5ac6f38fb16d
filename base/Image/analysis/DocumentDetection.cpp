#include "Image/analysis/DocumentDetection.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/QuadFit.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "core/image/ImageView.h"

namespace tq {
namespace {

std::vector<std::vector<cv::Point>> OuterContours(const cv::Mat& view) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(view, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return contours;
}

// The ROI in black and white (bright and colourful pixels white) as a new
// grey image; detection then works on its rows in memory order.
TqResult BinarisedRoi(const TqImageRec& image, TemporaryImage& grey) {
  TqImageRec* clone = nullptr;
  if (TqResult r = CloneImageRoi(image, &clone)) return r;
  const TemporaryImage cloneOwner(clone);
  OtsuBinarizeImage(clone);
  TqImageRec* out = nullptr;
  if (TqResult r = CreateImageRecord(clone->width, clone->height, TQ_IMAGE_GRAY, kDefaultDpi, kDefaultDpi, &out))
    return r;
  grey.reset(out);
  return CopyImageROI(clone, out);
}

// Main document: the outline points of every kept contour go into one view,
// and one rectangle is fitted around all of them.
TqResult DetectObjectQuad(cv::Mat& view, TqRegionPos* region) {
  OpenView(view);
  const auto contours = OuterContours(view);
  view.setTo(0);
  bool kept = false;
  for (const auto& contour : contours) {
    if (!ContourLooksLikeDocument(contour, view.size())) continue;
    kept = true;
    for (const cv::Point& p : contour) view.at<uint8_t>(p) = 255;
  }
  if (!kept) return TQ_E_NOT_FOUND;
  return FitQuadToMarkedPixels(view, cv::Point(0, 0), view.rows, region);
}

int32_t DetectObjectQuads(cv::Mat& view, TqRegionPos* regions, int32_t limit) {
  OpenView(view);
  const auto contours = OuterContours(view);
  int32_t found = 0;
  for (const auto& contour : contours) {
    if (found >= limit) break;
    if (!ContourLooksLikeDocument(contour, view.size())) continue;
    const cv::Rect box = cv::boundingRect(contour);
    cv::Mat marks = cv::Mat::zeros(box.height, box.width, CV_8U);
    for (const cv::Point& p : contour) marks.at<uint8_t>(p.y - box.y, p.x - box.x) = 255;
    TqRegionPos quad;
    if (FitQuadToMarkedPixels(marks, box.tl(), view.rows, &quad) != TQ_OK) continue;
    regions[found++] = quad;
  }
  return found;
}

}  // namespace

bool ContourLooksLikeDocument(const std::vector<cv::Point>& contour, cv::Size size) {
  const double area = std::fabs(cv::contourArea(contour));
  const double whole = double(size.width) * size.height;
  if (area < 6000 || area < 0.005 * whole) return false;
  const int marginX = static_cast<int>(0.1 * size.width), marginY = static_cast<int>(0.1 * size.height);
  const bool reachesMiddle = std::any_of(contour.begin(), contour.end(), [&](const cv::Point& p) {
    return p.x >= marginX && p.x <= size.width - marginX && p.y >= marginY && p.y <= size.height - marginY;
  });
  return reachesMiddle || area >= 0.36 * whole;
}

void OpenView(cv::Mat& view) {
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5), cv::Point(2, 2));
  cv::erode(view, view, square);
  cv::dilate(view, view, square);
}

TqResult FindObjectRegion(const TqImageRec* image, TqRegionPos* region) {
  if (!image || !region) return TQ_E_BAD_ARGUMENT;
  TemporaryImage grey;
  if (TqResult r = BinarisedRoi(*image, grey)) return r;
  cv::Mat view = MemoryMat(*grey);
  return DetectObjectQuad(view, region);
}

TqResult FindMultiObjectRegions(const TqImageRec* image, TqRegionPos* regions, int32_t capacity, int32_t* count) {
  if (!image || !regions || !count || capacity < 0) return TQ_E_BAD_ARGUMENT;
  TemporaryImage grey;
  if (TqResult r = BinarisedRoi(*image, grey)) return r;
  cv::Mat view = MemoryMat(*grey);
  *count = DetectObjectQuads(view, regions, std::min<int32_t>(capacity, TQ_MAX_REGIONS));
  return TQ_OK;
}

}  // namespace tq
