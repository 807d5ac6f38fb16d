#include "Image/analysis/QuadFit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace tq {
namespace {

constexpr double kFar = 99999999999999.0;
// A new low or high must beat the current one by more than this.
constexpr double kTie = 1e-6;

bool RowMajor(const cv::Point& a, const cv::Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// The points of one row within the sorted list.
struct RowSpan {
  int y = 0;
  size_t begin = 0, end = 0;
};

bool Contains(const std::vector<cv::Point>& sorted, const RowSpan* row, int x) {
  return row && std::binary_search(sorted.begin() + row->begin, sorted.begin() + row->end, cv::Point(x, row->y),
                                   RowMajor);
}

// Lows and highs of b1 = y - k x and b2 = y - m x over the points.
struct Extremes {
  double lo1 = kFar, hi1 = -kFar, lo2 = kFar, hi2 = -kFar;
};

// The scan over every point in list order: a low or high is replaced only
// when beaten by more than the tie margin, so among values closer than that
// the first one met stays.
Extremes ScanPoints(const std::vector<cv::Point>& points, double k, double m) {
  Extremes e;
  for (const cv::Point& p : points) {
    const double b1 = p.y - k * p.x, b2 = p.y - m * p.x;
    if (b1 < e.lo1 - kTie) e.lo1 = b1;
    if (b1 > e.hi1 + kTie) e.hi1 = b1;
    if (b2 < e.lo2 - kTie) e.lo2 = b2;
    if (b2 > e.hi2 + kTie) e.hi2 = b2;
  }
  return e;
}

int64_t Cross(const cv::Point& o, const cv::Point& a, const cv::Point& b) {
  return int64_t{a.x - o.x} * (b.y - o.y) - int64_t{a.y - o.y} * (b.x - o.x);
}

// Convex hull of sorted, distinct points (monotone chain in exact integer
// arithmetic), without points in the middle of its edges.
std::vector<cv::Point> ConvexHull(const std::vector<cv::Point>& sorted) {
  const size_t n = sorted.size();
  if (n < 3) return sorted;
  std::vector<cv::Point> hull(2 * n);
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
    hull[k++] = sorted[i];
  }
  for (size_t i = n - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], sorted[i - 1]) <= 0) --k;
    hull[k++] = sorted[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

// The lowest (lowest = true) or highest value of b = y - s x over the
// points, read off their hull. A linear function takes its extreme at a hull
// vertex; the scan over all points ends on exactly that vertex's value when
// every other point lies more than the tie margin beyond it. No point does
// when both hull edges at the vertex climb faster than the margin per pixel,
// because every other point is at least a pixel away inside the angle of
// those edges. False when that cannot be shown (an edge nearly parallel to
// the line): the caller then scans every point.
bool SureExtreme(const std::vector<cv::Point>& hull, double s, bool lowest, double slack, double* value) {
  const size_t n = hull.size();
  size_t best = 0;
  double bestValue = hull[0].y - s * hull[0].x;
  for (size_t j = 1; j < n; ++j) {
    const double v = hull[j].y - s * hull[j].x;
    if (lowest ? v < bestValue : v > bestValue) best = j, bestValue = v;
  }
  const cv::Point& vertex = hull[best];
  for (const cv::Point& next : {hull[(best + n - 1) % n], hull[(best + 1) % n]}) {
    const double ex = next.x - vertex.x, ey = next.y - vertex.y;
    const double climb = (lowest ? ey - s * ex : s * ex - ey) / std::hypot(ex, ey);
    if (!(climb > kTie + slack)) return false;
  }
  *value = bestValue;
  return true;
}

}  // namespace

std::vector<cv::Point> OutlinePoints(std::vector<cv::Point> marked) {
  std::sort(marked.begin(), marked.end(), RowMajor);
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  std::vector<RowSpan> rows;
  for (size_t i = 0; i < marked.size(); ++i) {
    if (rows.empty() || rows.back().y != marked[i].y) rows.push_back(RowSpan{marked[i].y, i, i});
    rows.back().end = i + 1;
  }
  std::vector<cv::Point> outline;
  for (size_t r = 0; r < rows.size(); ++r) {
    const RowSpan& row = rows[r];
    const RowSpan* before = r > 0 && rows[r - 1].y == row.y - 1 ? &rows[r - 1] : nullptr;
    const RowSpan* after = r + 1 < rows.size() && rows[r + 1].y == row.y + 1 ? &rows[r + 1] : nullptr;
    for (size_t i = row.begin; i < row.end; ++i) {
      const int x = marked[i].x;
      const bool left = i > row.begin && marked[i - 1].x == x - 1;
      const bool right = i + 1 < row.end && marked[i + 1].x == x + 1;
      const bool inner = (left && right) || (Contains(marked, before, x) && Contains(marked, after, x)) ||
                         (Contains(marked, before, x - 1) && Contains(marked, after, x + 1)) ||
                         (Contains(marked, before, x + 1) && Contains(marked, after, x - 1));
      if (!inner) outline.push_back(marked[i]);
    }
  }
  return outline;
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

  // The extremes of each orientation come from the hull (a few dozen
  // vertices instead of thousands of outline points) wherever that gives
  // the very values the scan over every point would.
  std::vector<cv::Point> sorted = points;
  if (!std::is_sorted(sorted.begin(), sorted.end(), RowMajor)) std::sort(sorted.begin(), sorted.end(), RowMajor);
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const std::vector<cv::Point> hull = ConvexHull(sorted);
  const double reachX = std::max(std::abs(double(minX)), std::abs(double(maxX)));
  const double reachY = std::max(std::abs(double(minY)), std::abs(double(maxY)));

  // Candidate 0 is the upright box; candidate i is the box whose sides have
  // the slopes tan(i / 10 degrees) and its perpendicular. Only the winner's
  // corners are worked out, which gives the same result as keeping all 900.
  double bestArea = double(maxX - minX) * double(maxY - minY);
  int best = 0;
  double bestK = 0, bestM = 0;
  Extremes bestExtremes;
  for (int i = 1; i < 900; ++i) {
    const double theta = i / 10.0 * 3.141592653589793 / 180.0;
    const double k = std::tan(theta), m = -1.0 / k;
    Extremes e;
    // Rounding of y - s x and of the edge climbs, with room to spare.
    const double slack1 = 64 * DBL_EPSILON * (reachY + std::abs(k) * reachX + 1);
    const double slack2 = 64 * DBL_EPSILON * (reachY + std::abs(m) * reachX + 1);
    const bool fromHull = hull.size() >= 3 && SureExtreme(hull, k, true, slack1, &e.lo1) &&
                          SureExtreme(hull, k, false, slack1, &e.hi1) && SureExtreme(hull, m, true, slack2, &e.lo2) &&
                          SureExtreme(hull, m, false, slack2, &e.hi2);
    if (!fromHull) e = ScanPoints(points, k, m);
    const double area = (e.hi1 - e.lo1) * (e.hi2 - e.lo2) * std::cos(theta) * std::sin(theta);
    if (area < bestArea - 1e-6) {
      bestArea = area;
      best = i;
      bestK = k, bestM = m, bestExtremes = e;
    }
  }

  if (best == 0) {
    *quad = TqRegionPos{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}};
    return TQ_OK;
  }
  const Extremes& e = bestExtremes;
  const double b1s[4] = {e.hi1, e.hi1, e.lo1, e.lo1}, b2s[4] = {e.lo2, e.hi2, e.hi2, e.lo2};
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

TqResult FitQuadToMarkedPoints(std::vector<cv::Point> marked, cv::Point origin, int viewRows, TqRegionPos* quad) {
  for (cv::Point& p : marked) p -= origin;
  TqRegionPos found;
  if (TqResult r = FindMinAreaQuad(OutlinePoints(std::move(marked)), &found)) return r;
  for (TqRegionPoint& p : found.points) {
    p.x += origin.x;
    p.y = viewRows - 1 - (p.y + origin.y);
  }
  *quad = found;
  return TQ_OK;
}

}  // namespace tq
