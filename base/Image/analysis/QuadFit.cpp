#include "Image/analysis/QuadFit.h"

#include <algorithm>
#include <cmath>

namespace tq {

std::vector<cv::Point> CollectMarkedPoints(const cv::Mat& view) {
  std::vector<cv::Point> points;
  const int rows = view.rows, cols = view.cols;
  auto marked = [&](int x, int v) {
    return x >= 0 && x < cols && v >= 0 && v < rows && view.at<uint8_t>(v, x) >= 128;
  };
  for (int v = 0; v < rows; ++v) {
    const uint8_t* row = view.ptr<uint8_t>(v);
    for (int x = 0; x < cols; ++x) {
      if (row[x] < 128) continue;
      const bool inner = (marked(x - 1, v) && marked(x + 1, v)) || (marked(x, v - 1) && marked(x, v + 1)) ||
                         (marked(x - 1, v - 1) && marked(x + 1, v + 1)) ||
                         (marked(x + 1, v - 1) && marked(x - 1, v + 1));
      if (!inner) points.emplace_back(x, v);
    }
  }
  return points;
}

TqResult FindMinAreaQuad(const std::vector<cv::Point>& points, TqRegionPos* quad) {
  if (points.empty()) return TQ_E_NOT_FOUND;
  int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (const cv::Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (maxX <= minX || maxY <= minY) return TQ_E_NOT_FOUND;

  // Candidate 0 is the upright box; candidate i is the box whose sides have
  // the slopes tan(i / 10 degrees) and its perpendicular. Only the winner's
  // corners are worked out, which gives the same result as keeping all 900.
  double bestArea = double(maxX - minX) * double(maxY - minY);
  int best = 0;
  double bestK = 0, bestM = 0, bestLo1 = 0, bestHi1 = 0, bestLo2 = 0, bestHi2 = 0;
  for (int i = 1; i < 900; ++i) {
    const double theta = i / 10.0 * 3.141592653589793 / 180.0;
    const double k = std::tan(theta), m = -1.0 / k;
    double lo1 = 99999999999999.0, hi1 = -99999999999999.0, lo2 = lo1, hi2 = hi1;
    for (const cv::Point& p : points) {
      const double b1 = p.y - k * p.x, b2 = p.y - m * p.x;
      if (b1 < lo1 - 1e-6) lo1 = b1;
      if (b1 > hi1 + 1e-6) hi1 = b1;
      if (b2 < lo2 - 1e-6) lo2 = b2;
      if (b2 > hi2 + 1e-6) hi2 = b2;
    }
    const double area = (hi1 - lo1) * (hi2 - lo2) * std::cos(theta) * std::sin(theta);
    if (area < bestArea - 1e-6) {
      bestArea = area;
      best = i;
      bestK = k, bestM = m, bestLo1 = lo1, bestHi1 = hi1, bestLo2 = lo2, bestHi2 = hi2;
    }
  }

  if (best == 0) {
    *quad = TqRegionPos{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}};
    return TQ_OK;
  }
  const double b1s[4] = {bestHi1, bestHi1, bestLo1, bestLo1}, b2s[4] = {bestLo2, bestHi2, bestHi2, bestLo2};
  for (int c = 0; c < 4; ++c) {
    const double x = (b1s[c] - b2s[c]) / (bestM - bestK);
    const double y = bestK * x + b1s[c];
    // Rounded, not truncated: truncation towards zero moves every corner
    // towards the origin by up to a pixel, which the bottom-up rows turn
    // into a shift downwards on the screen.
    quad->points[c] = TqRegionPoint{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
  }
  return TQ_OK;
}

TqResult FitQuadToMarkedPixels(const cv::Mat& marks, cv::Point offset, int viewRows, TqRegionPos* quad) {
  TqRegionPos found;
  if (TqResult r = FindMinAreaQuad(CollectMarkedPoints(marks), &found)) return r;
  for (TqRegionPoint& p : found.points) {
    p.x += offset.x;
    p.y = viewRows - 1 - (p.y + offset.y);
  }
  *quad = found;
  return TQ_OK;
}

}  // namespace tq
