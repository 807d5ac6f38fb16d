/*
 * Measures the frame by edge detection on a grey copy of the ROI. A blurred Canny edge map,
 * cleared outside its central half, gives line segments through the probabilistic Hough transform.
 * The longest segment and its longest parallel partner at least 10 pixels away form one pair. The
 * longest segment roughly across that pair, with its own partner, forms the other. The centre
 * lines of the two pairs are intersected, and the crossing's offset from the view centre plus the
 * smaller folded pair angle make the result.
 */
#include "Image/analysis/FrameDeviation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/PictureMeasures.h"
#include "Image/ops/RegionView.h"
#include "core/image/ImageView.h"

namespace tq {
namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

// Segments in the view's own coordinates: y counts rows from the bottom, so
// angles come out counter-clockwise on the screen.
struct Segment {
  int x1, y1, x2, y2;
  bool Vertical() const { return x1 == x2; }
  double Length() const { return std::hypot(double(x1 - x2), double(y1 - y2)); }
  // Within [0, 180).
  double Angle() const {
    if (Vertical()) return 90;
    // atan gives (-90, 90), and negative results are moved up by 180, so a slope of -1 gives 135
    // and a horizontal segment gives 0.
    const double a = std::atan(double(y1 - y2) / double(x1 - x2)) / kDegree;
    return a < 0 ? a + 180 : a;
  }
};

double DistanceToLine(double px, double py, const Segment& line) {
  const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
  // This is the distance from the point to the infinite line through the segment. It is only
  // called for non-vertical segments, so the length in the denominator is never zero.
  return std::fabs(dy * (px - line.x1) - dx * (py - line.y1)) / std::hypot(dx, dy);
}

// Whether `s` runs alongside `r` at some distance: (nearly) parallel and at
// least 10 pixels apart.
bool PairsWith(const Segment& s, const Segment& r) {
  double separation, angleDifference = 0;
  bool parallel = false;
  if (s.Vertical() && r.Vertical()) {
    separation = std::abs(s.x1 - r.x1);
    parallel = true;
  } else if (s.Vertical()) {
    // For a vertical and a slanted segment, the separation is the horizontal distance from the
    // slanted one's integer midpoint, and that segment must lie within a degree of 90 (89.5
    // passes).
    separation = std::abs((r.x1 + r.x2) / 2 - s.x1);
    angleDifference = 90 - r.Angle();
  } else if (r.Vertical()) {
    separation = std::abs((s.x1 + s.x2) / 2 - r.x1);
    angleDifference = 90 - s.Angle();
  } else {
    angleDifference = s.Angle() - r.Angle();
    const double d[4] = {DistanceToLine(s.x1, s.y1, r), DistanceToLine(s.x2, s.y2, r), DistanceToLine(r.x1, r.y1, s),
                         DistanceToLine(r.x2, r.y2, s)};
    // This is the mean of the largest and smallest of the four endpoint-to-line distances: 10, 12,
    // 11 and 11 give 11.
    separation = (*std::max_element(d, d + 4) + *std::min_element(d, d + 4)) / 2;
  }
  return (parallel || std::fabs(angleDifference) < 1) && separation >= 10;
}

// Index of the longest segment that is not excluded and passes `accept`; the
// first of equally long ones.
template <typename Accept>
std::optional<size_t> Longest(const std::vector<Segment>& segments, const std::vector<size_t>& excluded,
                              Accept accept) {
  std::optional<size_t> best;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (std::find(excluded.begin(), excluded.end(), i) != excluded.end() || !accept(segments[i])) continue;
    if (!best || segments[i].Length() > segments[*best].Length()) best = i;
  }
  return best;
}

Segment CentreLine(const Segment& a, const Segment& b) {
  return {(a.x1 + b.x1) / 2, (a.y1 + b.y1) / 2, (a.x2 + b.x2) / 2, (a.y2 + b.y2) / 2};
}

std::optional<cv::Point> IntersectLines(const Segment& a, const Segment& b) {
  const double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
  const double denominator = ax * by - ay * bx;
  if (std::fabs(denominator) < 1e-12) return std::nullopt;
  const double t = ((b.x1 - a.x1) * by - (b.y1 - a.y1) * bx) / denominator;
  const double x = a.x1 + t * ax, y = a.y1 + t * ay;
  // Beyond 1e9 the point could not fit in an int, so no crossing is reported; NaN also fails this
  // comparison.
  if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) return std::nullopt;
  return cv::Point(static_cast<int>(x), static_cast<int>(y));
}

// Maps [0, 180) onto (-90, 90]: 120 becomes -60 and 90 stays 90.
double FoldAngle(double a) { return a > 90 ? a - 180 : a; }

}  // namespace

TqResult MeasureImageDeviation(const TqImageRec* image, FrameDeviation* deviation) {
  if (!image || !deviation) return TQ_E_BAD_ARGUMENT;
  TqImageRec* grey = nullptr;
  if (TqResult r = GreyCopyOfRoi(*image, &grey)) return r;
  const TemporaryImage owner(grey);
  cv::Mat view = MemoryMat(*grey);
  const int w = view.cols, h = view.rows;

  cv::GaussianBlur(view, view, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
  cv::Canny(view, view, 50, 150, 3);
  cv::threshold(view, view, 128, 255, cv::THRESH_BINARY);
  // Only the central half in each direction can hold the frame.
  for (int v = 0; v < h; ++v) {
    uint8_t* row = view.ptr<uint8_t>(v);
    for (int x = 0; x < w; ++x)
      if (v < h / 4 || v > 3 * h / 4 || x < w / 4 || x > 3 * w / 4) row[x] = 0;
  }
  std::vector<cv::Vec4i> lines;
  // The transform uses 1-pixel and 1-degree steps and 80 votes, keeps segments of at least 50
  // pixels and bridges gaps of up to 10.
  cv::HoughLinesP(view, lines, 1, CV_PI / 180, 80, 50, 10);
  std::vector<Segment> segments;
  for (const cv::Vec4i& l : lines) segments.push_back({l[0], l[1], l[2], l[3]});

  const auto any = [](const Segment&) { return true; };
  const auto l1 = Longest(segments, {}, any);
  if (!l1) return TQ_E_NOT_FOUND;
  const auto l2 = Longest(segments, {*l1}, [&](const Segment& s) { return PairsWith(s, segments[*l1]); });
  if (!l2) return TQ_E_NOT_FOUND;
  const double m1 = (segments[*l1].Angle() + segments[*l2].Angle()) / 2;
  const auto l3 = Longest(segments, {*l1, *l2}, [&](const Segment& s) {
    const double d = std::fabs(s.Angle() - m1);
    // A segment between 45 and 135 degrees away from the first pair's mean angle counts as running
    // across that pair.
    return d >= 45 && d <= 135;
  });
  if (!l3) return TQ_E_NOT_FOUND;
  const auto l4 =
      Longest(segments, {*l1, *l2, *l3}, [&](const Segment& s) { return PairsWith(s, segments[*l3]); });
  if (!l4) return TQ_E_NOT_FOUND;
  const double m2 = (segments[*l3].Angle() + segments[*l4].Angle()) / 2;

  const auto crossing = IntersectLines(CentreLine(segments[*l1], segments[*l2]),
                                       CentreLine(segments[*l3], segments[*l4]));
  if (!crossing || crossing->x < 0 || crossing->x >= w || crossing->y < 0 || crossing->y >= h)
    return TQ_E_NOT_FOUND;

  const double a1 = FoldAngle(m1), a2 = FoldAngle(m2);
  // The pair nearer to the axes decides: m1 = 2 and m2 = 91 fold to 2 and -89, giving 2.
  const double angle = std::fabs(a2) < std::fabs(a1) ? a2 : a1;
  // Integer halves are used, so for w = 641 the centre is column 320; the rows are bottom-up, so a
  // positive yOffset means upwards.
  deviation->xOffset = crossing->x - w / 2;
  deviation->yOffset = crossing->y - h / 2;
  deviation->angle = angle == 0 ? 0.0 : angle;  // no negative zero
  return TQ_OK;
}

}  // namespace tq
