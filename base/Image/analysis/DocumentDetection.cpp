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

// Main document: the outline points of every kept contour together, and one
// rectangle fitted around all of them.
TqResult DetectObjectQuad(cv::Mat& view, TqRegionPos* region) {
  OpenView(view);
  std::vector<cv::Point> marked;
  for (const auto& contour : OuterContours(view))
    if (ContourLooksLikeDocument(contour, view.size())) marked.insert(marked.end(), contour.begin(), contour.end());
  if (marked.empty()) return TQ_E_NOT_FOUND;
  return FitQuadToMarkedPoints(std::move(marked), cv::Point(0, 0), view.rows, region);
}

// Each kept contour on its own, fitted relative to the corner of its box.
int32_t DetectObjectQuads(cv::Mat& view, TqRegionPos* regions, int32_t limit) {
  OpenView(view);
  int32_t found = 0;
  for (const auto& contour : OuterContours(view)) {
    if (found >= limit) break;
    if (!ContourLooksLikeDocument(contour, view.size())) continue;
    TqRegionPos quad;
    if (FitQuadToMarkedPoints(contour, cv::boundingRect(contour).tl(), view.rows, &quad) != TQ_OK) continue;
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

// The ROI in black and white (bright and colourful pixels white) is the
// working view; detection works on its rows in memory order.
TqResult FindObjectRegion(const TqImageRec* image, TqRegionPos* region) {
  if (!image || !region) return TQ_E_BAD_ARGUMENT;
  cv::Mat view;
  if (TqResult r = OtsuBinarizeInto(image, view)) return r;
  return DetectObjectQuad(view, region);
}

TqResult FindMultiObjectRegions(const TqImageRec* image, TqRegionPos* regions, int32_t capacity, int32_t* count) {
  if (!image || !regions || !count || capacity < 0) return TQ_E_BAD_ARGUMENT;
  cv::Mat view;
  if (TqResult r = OtsuBinarizeInto(image, view)) return r;
  *count = DetectObjectQuads(view, regions, std::min<int32_t>(capacity, TQ_MAX_REGIONS));
  return TQ_OK;
}

}  // namespace tq
