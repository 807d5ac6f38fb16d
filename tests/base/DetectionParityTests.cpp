// Document detection was rewritten for speed; its corners must stay exactly
// what they were. This program keeps the earlier, straightforward detection
// (clone the ROI, black and white in colour, copy into grey, mark the kept
// outlines in a cleared view, scan it, try 900 orientations) and compares
// both on many generated desk scenes, grey and colour, with and without a
// ROI, with colourful print, and on the awkward shapes (empty, uniform,
// narrow, exact upright sheets). Set TQ_PARITY_SCENES to run more scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/QuadFit.h"
#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"
#include "Image/scene/DeskScene.h"
#include "core/image/ImageView.h"

using namespace tq;
using namespace tq::scene;

namespace earlier {

// --- The detection as it was, kept here only to compare against ---------------

bool Colourful(const uint8_t* p) {
  // A pixel counts as colourful when its brightest and darkest channels differ by more than 64;
  // for example (20,20,200) gives 200 - 20 = 180, so it qualifies.
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi - lo > 64;
}
// The grey level used for the threshold weights the middle channel twice; for example (40,160,40)
// gives (40 + 320 + 40) >> 2 = 100.
int OtsuLevel(const uint8_t* p) { return (p[0] + 2 * p[1] + p[2]) >> 2; }

// Otsu's split is found by trying every level j as the top of the lower class and keeping the j
// with the largest between-class variance. A candidate must beat the best so far by more than
// 1e-6, so ties keep the lowest level. An all-zero histogram, or one where every pixel has a
// single level, never beats 0 and returns threshold 0.
int OtsuThreshold(const int64_t (&histogram)[256]) {
  int64_t total = 0, weighted = 0;
  for (int k = 0; k < 256; ++k) total += histogram[k], weighted += k * histogram[k];
  const long double mean = total ? static_cast<long double>(weighted) / total : 0;
  long double best = 0;
  int threshold = 0;
  int64_t lowCount = 0, lowWeighted = 0;
  for (int j = 0; j < 256; ++j) {
    lowCount += histogram[j];
    lowWeighted += j * histogram[j];
    const int64_t highCount = total - lowCount, highWeighted = weighted - lowWeighted;
    const long double lowMean = lowCount ? static_cast<long double>(lowWeighted) / lowCount : 0;
    const long double highMean = highCount ? static_cast<long double>(highWeighted) / highCount : 0;
    // The emptiness test sits after the means are computed; for an empty histogram the loop stops
    // at once and 0 is returned.
    if (total == 0) break;
    const long double variance =
        static_cast<long double>(lowCount) / total * (lowMean - mean) * (lowMean - mean) +
        static_cast<long double>(highCount) / total * (highMean - mean) * (highMean - mean);
    if (variance - best > 1e-6L) best = variance, threshold = j;
  }
  return threshold;
}

// Two passes over the ROI rows: the first builds the histogram and the second thresholds in place.
// In colour, a colourful pixel is counted at 255 and always written white, and all three channels
// receive the same 0 or 255. A level equal to the threshold becomes black.
void OtsuBinarize(TqImageRec* image) {
  const int32_t width = RoiWidth(image->roi), height = RoiHeight(image->roi);
  const bool colour = image->type == TQ_IMAGE_COLOR;
  int64_t histogram[256] = {};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = RoiRow(*image, y);
    if (colour) {
      for (int32_t x = 0; x < width; ++x, p += 3) ++histogram[Colourful(p) ? 255 : OtsuLevel(p)];
    } else {
      for (int32_t x = 0; x < width; ++x) ++histogram[p[x]];
    }
  }
  const int threshold = OtsuThreshold(histogram);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = RoiRow(*image, y);
    if (colour) {
      for (int32_t x = 0; x < width; ++x, p += 3) {
        const uint8_t value = OtsuLevel(p) > threshold || Colourful(p) ? 255 : 0;
        p[0] = p[1] = p[2] = value;
      }
    } else {
      for (int32_t x = 0; x < width; ++x) p[x] = p[x] > threshold ? 255 : 0;
    }
  }
}

// Keeps the boundary of the marked pixels (value 128 or more). A pixel is dropped as inner when
// both of its neighbours along any one of the four directions are marked. Neighbours outside the
// view count as unmarked, so marks on the view's edge are kept unless the edge itself runs through
// them.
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

// Starts from the upright bounding box, then tries 899 tilts from 0.1 to 89.9 degrees. For each
// tilt k = tan(theta) and m = -1/k, it takes the spread of intercepts b along each family of
// lines. Parallel lines with slope k lie delta-b times cos(theta) apart, and lines with slope m
// lie delta-b times sin(theta) apart, which gives the area formula below. Returns not found for no
// points, or for points confined to one row or one column.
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
  double bestArea = double(maxX - minX) * double(maxY - minY);
  int best = 0;
  double bestK = 0, bestM = 0, bestLo1 = 0, bestHi1 = 0, bestLo2 = 0, bestHi2 = 0;
  for (int i = 1; i < 900; ++i) {
    const double theta = i / 10.0 * 3.141592653589793 / 180.0;
    const double k = std::tan(theta), m = -1.0 / k;
    double lo1 = 99999999999999.0, hi1 = -99999999999999.0, lo2 = lo1, hi2 = hi1;
    for (const cv::Point& p : points) {
      const double b1 = p.y - k * p.x, b2 = p.y - m * p.x;
      // An extreme moves only when a point passes it by more than 1e-6, so near-equal intercepts
      // keep the first value met.
      if (b1 < lo1 - 1e-6) lo1 = b1;
      if (b1 > hi1 + 1e-6) hi1 = b1;
      if (b2 < lo2 - 1e-6) lo2 = b2;
      if (b2 > hi2 + 1e-6) hi2 = b2;
    }
    const double area = (hi1 - lo1) * (hi2 - lo2) * std::cos(theta) * std::sin(theta);
    // Only an area smaller by more than 1e-6 wins. The upright box therefore beats every tie, and
    // among tilts the smallest angle wins.
    if (area < bestArea - 1e-6) {
      bestArea = area;
      best = i;
      bestK = k, bestM = m, bestLo1 = lo1, bestHi1 = hi1, bestLo2 = lo2, bestHi2 = hi2;
    }
  }
  // If no tilt beat the upright box, its corners are returned in image order: top-left, top-right,
  // bottom-right, bottom-left.
  if (best == 0) {
    *quad = TqRegionPos{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}};
    return TQ_OK;
  }
  // Each corner is where the line y = kx + b1 meets y = mx + b2, at x = (b1 - b2) / (m - k). The
  // four corners pair up the extremes as (hi1,lo2), (hi1,hi2), (lo1,hi2) and (lo1,lo2).
  const double b1s[4] = {bestHi1, bestHi1, bestLo1, bestLo1}, b2s[4] = {bestLo2, bestHi2, bestHi2, bestLo2};
  for (int c = 0; c < 4; ++c) {
    const double x = (b1s[c] - b2s[c]) / (bestM - bestK);
    const double y = bestK * x + b1s[c];
    quad->points[c] = TqRegionPoint{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
  }
  return TQ_OK;
}

// Corners found in a mark image are moved back by the offset into view coordinates. The y value is
// then flipped so rows count up from the bottom; for example, with 480 rows, y = 90 becomes 389.
// Any non-zero result from the search is passed on unchanged.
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

// Binarises a copy of the ROI, which cloneOwner frees on every return. The result is then copied
// row by row into a new grey record of the copy's size at 96 dpi. The grey record is handed to the
// caller's owner before the copy starts. Colour rows are already equal in every channel, so GreyOf
// only merges them into one byte.
TqResult BinarisedRoi(const TqImageRec& image, TemporaryImage& grey) {
  TqImageRec* clone = nullptr;
  if (TqResult r = CloneImageRoi(image, &clone)) return r;
  const TemporaryImage cloneOwner(clone);
  OtsuBinarize(clone);
  TqImageRec* out = nullptr;
  if (TqResult r = CreateImageRecord(clone->width, clone->height, TQ_IMAGE_GRAY, 96, 96, &out)) return r;
  grey.reset(out);
  for (int32_t y = 0; y < clone->height; ++y) {
    const uint8_t* from = RoiRow(*clone, y);
    uint8_t* to = RoiRow(*out, y);
    if (clone->type == TQ_IMAGE_GRAY)
      std::copy(from, from + clone->width, to);
    else
      for (int32_t x = 0; x < clone->width; ++x, from += 3) to[x] = GreyOf(from[0], from[1], from[2]);
  }
  return TQ_OK;
}

// Only the outermost contours are kept, and straight runs are compressed to their end points, so a
// contour may hold just its vertices.
std::vector<std::vector<cv::Point>> OuterContours(const cv::Mat& view) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(view, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return contours;
}

// All contours that look like a document are fitted together as one quad. The view wraps the grey
// memory, so it is cleared only after findContours has read it. Only the kept contours' points are
// then painted back for the fit.
TqResult FindObjectRegion(const TqImageRec* image, TqRegionPos* region) {
  TemporaryImage grey;
  if (TqResult r = BinarisedRoi(*image, grey)) return r;
  cv::Mat view = MemoryMat(*grey);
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

// Each accepted contour is fitted on its own, in a zero image the size of its bounding box. The
// box's top-left corner restores the contour's position, and the full view height sets the flip. A
// failed fit is skipped without using a slot, the scan stops at TQ_MAX_REGIONS, and a binarisation
// failure returns -1.
int32_t FindMultiObjectRegions(const TqImageRec* image, TqRegionPos* regions) {
  TemporaryImage grey;
  if (BinarisedRoi(*image, grey) != TQ_OK) return -1;
  cv::Mat view = MemoryMat(*grey);
  OpenView(view);
  const auto contours = OuterContours(view);
  int32_t found = 0;
  for (const auto& contour : contours) {
    if (found >= TQ_MAX_REGIONS) break;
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

}  // namespace earlier

namespace {

// Image frees its record through DeleteImageRecord when it goes out of scope.
struct ImageDeleter {
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

// Corners are turned into text so that a mismatch prints all four points of both quads.
std::string Describe(const TqRegionPos& q) {
  std::ostringstream out;
  for (const TqRegionPoint& p : q.points) out << "(" << p.x << "," << p.y << ")";
  return out.str();
}

// Both detections, the main document and the list, on one image; any
// difference fails with the scene's name.
void ExpectSameCorners(const TqImageRec* image, const std::string& name) {
  // The result codes must agree first, and corners are compared only on success. A failed ASSERT
  // returns from this helper only; the calling test still fails.
  TqRegionPos before{}, now{};
  const TqResult beforeResult = earlier::FindObjectRegion(image, &before);
  ASSERT_EQ(FindObjectRegion(image, &now), beforeResult) << name;
  if (beforeResult == TQ_OK) {
    EXPECT_EQ(Describe(now), Describe(before)) << name << " (main document)";
  }

  TqRegionPos listBefore[TQ_MAX_REGIONS], listNow[TQ_MAX_REGIONS];
  const int32_t countBefore = earlier::FindMultiObjectRegions(image, listBefore);
  int32_t countNow = -1;
  // The current call takes a capacity and an out count, whereas the earlier one returns the count
  // directly; the two counts must match before any corners are compared.
  ASSERT_EQ(FindMultiObjectRegions(image, listNow, TQ_MAX_REGIONS, &countNow), TQ_OK) << name;
  ASSERT_EQ(countNow, countBefore) << name;
  for (int32_t i = 0; i < countNow; ++i)
    EXPECT_EQ(Describe(listNow[i]), Describe(listBefore[i])) << name << " (document " << i << ")";
}

// A scene drawn from the seed: size, type, desk, light, noise and one to six
// sheets anywhere (partly off the picture too), at any angle including the
// quarter-turn and half-degree steps where the orientation search ties.
SceneParams RandomScene(uint32_t seed) {
  // The seed is mixed before use and cv::RNG is deterministic, so each seed always reproduces the
  // same scene. Upper bounds are exclusive: width runs from 200 to 899 and height from 150 to 699,
  // grey comes up one time in three, and there are 1 to 6 sheets.
  cv::RNG rng(seed * 7919u + 17u);
  SceneParams p;
  p.width = rng.uniform(200, 900);
  p.height = rng.uniform(150, 700);
  p.type = rng.uniform(0, 3) == 0 ? TQ_IMAGE_GRAY : TQ_IMAGE_COLOR;
  p.seed = seed;
  p.deskLevel = static_cast<uint8_t>(rng.uniform(20, 110));
  p.deskTexture = rng.uniform(0.0, 12.0);
  p.lightFalloff = rng.uniform(0.0, 0.35);
  p.noiseSigma = rng.uniform(0.0, 4.0);
  const int sheets = rng.uniform(1, 7);
  const double special[] = {0, 45, -45, 22.5, -0.1, 30, 60.05, 89.9};
  for (int i = 0; i < sheets; ++i) {
    Sheet s;
    s.width = rng.uniform(0.1, 0.7) * p.width;
    s.height = rng.uniform(0.1, 0.7) * p.height;
    // One sheet in four takes one of the eight special angles; the rest take a uniform angle
    // within plus or minus 60 degrees.
    const double angle = rng.uniform(0, 4) == 0 ? special[rng.uniform(0, 8)] : rng.uniform(-60.0, 60.0);
    // The centre ranges from 5% beyond one edge to 5% beyond the other, so some sheets hang off
    // the picture.
    s.pose = SheetPose{rng.uniform(-0.05, 1.05) * p.width, rng.uniform(-0.05, 1.05) * p.height, angle};
    s.paper = static_cast<uint8_t>(rng.uniform(150, 250));
    s.text = rng.uniform(0, 4) != 0;
    s.frame = rng.uniform(0, 5) == 0;
    p.sheets.push_back(s);
  }
  return p;
}

// Saturated stamps, which the black and white counts as white whatever
// their brightness.
void AddColourfulStamps(TqImageRec& image, uint32_t seed) {
  // Three filled circles with radius 8 to 89. Their channel spreads are 180, 170 and 120, all
  // above 64, so the binarisation always treats them as white.
  cv::RNG rng(seed);
  cv::Mat pixels = MemoryMat(image);
  for (int i = 0; i < 3; ++i) {
    const cv::Point centre(rng.uniform(0, image.width), rng.uniform(0, image.height));
    const cv::Scalar colour = i == 0 ? cv::Scalar(20, 20, 200) : i == 1 ? cv::Scalar(180, 60, 10) : cv::Scalar(40, 160, 40);
    cv::circle(pixels, centre, rng.uniform(8, 90), colour, cv::FILLED);
  }
}

Image Render(const SceneParams& p) {
  TqImageRec* raw = nullptr;
  EXPECT_EQ(RenderSceneImage(p, 0, &raw), TQ_OK);
  return Image(raw);
}

// Default is 24 scenes. A value that is not a number, or is below 1, gives 1 because atoi returns
// 0 and max lifts it.
int SceneCount() {
  const char* text = std::getenv("TQ_PARITY_SCENES");
  return text ? std::max(1, std::atoi(text)) : 24;
}

}  // namespace

TEST(DetectionParityTest, GeneratedDeskScenesGiveTheSameCorners) {
  const int scenes = SceneCount();
  for (int n = 0; n < scenes; ++n) {
    // Fixed seeds from 1000 upward let a failing scene name be rerun exactly.
    const uint32_t seed = 1000 + static_cast<uint32_t>(n);
    const SceneParams p = RandomScene(seed);
    Image image = Render(p);
    ASSERT_TRUE(image);
    // Only colour scenes whose index is a multiple of 3 get stamps.
    if (p.type == TQ_IMAGE_COLOR && n % 3 == 0) AddColourfulStamps(*image, seed);
    const std::string name = "scene " + std::to_string(seed) + " " + std::to_string(p.width) + "x" +
                             std::to_string(p.height) + (p.type == TQ_IMAGE_GRAY ? " grey" : " colour");
    ExpectSameCorners(image.get(), name);
    // The same picture seen through a ROI with odd edges.
    cv::RNG rng(seed);
    // The ROI holds left, top, right and bottom. Each margin is under a quarter of the size; for
    // example, a width of 640 gives left at most 159 and right from 481 to 640.
    const int32_t left = rng.uniform(0, p.width / 4), top = rng.uniform(0, p.height / 4);
    const ImageROI roi{left, top, p.width - rng.uniform(0, p.width / 4), p.height - rng.uniform(0, p.height / 4)};
    ASSERT_EQ(ApplyImageROI(&roi, image.get()), TQ_OK);
    ExpectSameCorners(image.get(), name + " in a ROI");
  }
}

// Shapes where the new paths have their edges: widths that leave a short
// row tail, a uniform picture (threshold 0), a one-pixel-wide ROI, exact
// upright and exact 45-degree sheets whose orientation search ties, sheets
// touching the picture's edges and a sheet filling the picture.
TEST(DetectionParityTest, AwkwardShapesGiveTheSameResults) {
  struct Case {
    const char* name;
    int width, height, type;
    void (*draw)(cv::Mat&);
  };
  const Case cases[] = {
      {"even grey", 300, 200, TQ_IMAGE_COLOR, [](cv::Mat& m) { m.setTo(cv::Scalar::all(128)); }},
      {"upright sheet", 640, 480, TQ_IMAGE_GRAY, [](cv::Mat& m) { m(cv::Rect(220, 90, 200, 300)).setTo(255); }},
      {"two upright sheets", 641, 479, TQ_IMAGE_COLOR,
       [](cv::Mat& m) {
         m(cv::Rect(40, 60, 220, 300)).setTo(cv::Scalar::all(230));
         m(cv::Rect(330, 100, 250, 200)).setTo(cv::Scalar::all(250));
       }},
      {"diamond", 517, 517, TQ_IMAGE_COLOR,
       [](cv::Mat& m) {
         // The diamond's edges run at exactly 45 degrees.
         const cv::Point diamond[4] = {{258, 40}, {476, 258}, {258, 476}, {40, 258}};
         cv::fillConvexPoly(m, diamond, 4, cv::Scalar::all(240));
       }},
      {"sheet on three edges", 403, 301, TQ_IMAGE_GRAY, [](cv::Mat& m) { m(cv::Rect(0, 0, 403, 200)).setTo(200); }},
      {"sheet touching two edges", 333, 250, TQ_IMAGE_COLOR,
       [](cv::Mat& m) { m(cv::Rect(0, 50, 250, 200)).setTo(cv::Scalar(200, 40, 40)); }},
      {"narrow picture", 13, 900, TQ_IMAGE_COLOR, [](cv::Mat& m) { m(cv::Rect(0, 100, 13, 700)).setTo(cv::Scalar::all(220)); }},
  };
  for (const Case& c : cases) {
    TqImageRec* raw = nullptr;
    ASSERT_EQ(CreateImageRecord(c.width, c.height, c.type, 96, 96, &raw), TQ_OK);
    Image image(raw);
    cv::Mat pixels = MemoryMat(*image);
    // Each case starts from a dark level of 30, and draw then paints the sheets over it.
    pixels.setTo(cv::Scalar::all(30));
    c.draw(pixels);
    ExpectSameCorners(image.get(), c.name);
  }

  SceneParams p;
  p.width = 700;
  p.height = 500;
  // The sheet is centred and turned 12 degrees. The column ROI below, from 350 to 351, is one
  // pixel wide.
  p.sheets.push_back(Sheet{400, 260, SheetPose{350, 250, 12}});
  Image image = Render(p);
  const ImageROI column{350, 0, 351, 500};
  ASSERT_EQ(ApplyImageROI(&column, image.get()), TQ_OK);
  ExpectSameCorners(image.get(), "one-pixel column");
}

// The rectangle search reads the extremes of each orientation off the
// points' hull; on any point set it must give the corners of the scan over
// every point: random clouds, outlines of turned boxes and of a diamond
// (edges at exactly 45 degrees, where neighbouring points tie), collinear
// and repeated points.
TEST(DetectionParityTest, RectangleSearchMatchesTheScanOverEveryPoint) {
  std::vector<std::pair<std::string, std::vector<cv::Point>>> sets;
  cv::RNG rng(77);
  for (int n = 0; n < 12; ++n) {
    std::vector<cv::Point> cloud;
    // Clouds hold 2 to 399 points spread over 3 to 2999 pixels, so some clouds are tiny.
    const int count = rng.uniform(2, 400), reach = rng.uniform(3, 3000);
    for (int i = 0; i < count; ++i) cloud.emplace_back(rng.uniform(0, reach), rng.uniform(0, reach));
    sets.emplace_back("cloud " + std::to_string(n), cloud);
  }
  for (double angle : {0.0, 0.1, 12.3, 30.0, 45.0, 60.0, 89.9}) {
    cv::Mat box = cv::Mat::zeros(600, 600, CV_8U);
    cv::Point2f corners[4];
    cv::RotatedRect(cv::Point2f(300, 300), cv::Size2f(420, 250), static_cast<float>(angle)).points(corners);
    const std::vector<cv::Point> polygon(corners, corners + 4);
    cv::fillConvexPoly(box, polygon, 255);
    std::vector<cv::Point> marked;
    cv::findNonZero(box, marked);
    sets.emplace_back("box at " + std::to_string(angle), OutlinePoints(marked));
  }
  std::vector<cv::Point> diamond, line, repeated;
  for (int i = 0; i <= 200; ++i) {
    // Four edges of 201 points, each with slope plus or minus 1. Every vertex, such as (200,0), is
    // produced twice, at i = 0 and at i = 200.
    diamond.insert(diamond.end(), {{200 + i, i}, {400 - i, 200 + i}, {200 - i, 400 - i}, {i, 200 - i}});
    // The points (3i, 2i) are collinear, but their bounding box is 600 by 400, so they pass the
    // early check and reach the orientation search.
    line.emplace_back(3 * i, 2 * i);
    // 201 points fall on at most 7 times 11 positions, so most of them repeat.
    repeated.emplace_back(i % 7, (i * 5) % 11);
  }
  sets.emplace_back("diamond", diamond);
  sets.emplace_back("line", line);
  sets.emplace_back("repeated points", repeated);

  for (const auto& [name, points] : sets) {
    TqRegionPos before{}, now{};
    const TqResult beforeResult = earlier::FindMinAreaQuad(points, &before);
    ASSERT_EQ(FindMinAreaQuad(points, &now), beforeResult) << name;
    if (beforeResult == TQ_OK) {
      EXPECT_EQ(Describe(now), Describe(before)) << name;
    }
  }
}

// The in-place black and white shares its rows with detection: colour with
// stamps and grey, through a ROI whose width leaves a short row tail.
TEST(DetectionParityTest, InPlaceBlackAndWhiteIsUnchanged) {
  for (int32_t type : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    // The type is overwritten, so the seed's own choice of grey or colour does not matter.
    SceneParams p = RandomScene(type == TQ_IMAGE_COLOR ? 5 : 6);
    p.type = type;
    // Two identical renders with the same stamps and ROI: one is binarised by the library and the
    // other by the earlier code.
    Image ours = Render(p), theirs = Render(p);
    if (type == TQ_IMAGE_COLOR) AddColourfulStamps(*ours, 9), AddColourfulStamps(*theirs, 9);
    // A ROI from column 3 to width - 6 is width - 9 pixels wide.
    const ImageROI roi{3, 5, p.width - 6, p.height - 2};
    ASSERT_EQ(ApplyImageROI(&roi, ours.get()), TQ_OK);
    ASSERT_EQ(ApplyImageROI(&roi, theirs.get()), TQ_OK);
    ASSERT_EQ(OtsuBinarizeImage(ours.get()), TQ_OK);
    earlier::OtsuBinarize(theirs.get());
    // A NORM_INF of 0 means no byte of the two pixel buffers differs.
    EXPECT_EQ(cv::norm(MemoryMat(*ours), MemoryMat(*theirs), cv::NORM_INF), 0) << type;
  }
}
