// Skew, straightened rectangle and the minimum-area rectangle fit.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/QuadFit.h"
#include "Image/analysis/RegionGeometry.h"
#include "SdkFixture.h"

using namespace tq;

namespace {

TqRegionPos Quad(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  // Corners are kept in the order given, which the skew cases depend on.
  return TqRegionPos{{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
}

}  // namespace

// Each quadrilateral comes with its expected skew in degrees, within 0.01. The 5.71 cases are
// atan(10/100).
TEST(AnalysisGeometryTest, SkewAngleOfQuadrilaterals) {
  struct Case {
    TqRegionPos quad;
    double angle;
  } cases[] = {
      {Quad(10, 10, 110, 10, 110, 60, 10, 60), 0},        // upright; second pair running backwards
      {Quad(0, 0, 0, 50, 100, 50, 100, 0), 0},            // both measured edges vertical
      {Quad(0, 0, 100, 10, 90, 110, -10, 100), 5.71},     // descends to the right: positive
      {Quad(0, 10, 100, 0, 110, 100, 10, 110), -5.71},    // rises to the right: negative
      {Quad(0, 0, 10, 100, 110, 90, 100, -10), -5.71},    // steep edges fold onto the nearest axis
      {Quad(0, 0, 0, 100, 100, 100, 95, 0), -1.43},       // one vertical edge: averaged with 90
      {Quad(0, 0, 100, 100, 200, 0, 100, -100), -45},     // 45 degrees folds to -45
  };
  for (const Case& c : cases) EXPECT_NEAR(ComputeQuadSkewAngle(c.quad), c.angle, 0.01);
}

TEST(AnalysisGeometryTest, RegionInfoOfUprightAndTurnedRectangles) {
  TqRegionInfo info{};
  const TqRegionPos upright = Quad(10, 10, 110, 10, 110, 60, 10, 60);
  ASSERT_EQ(ComputeRegionInfo(&upright, &info), TQ_OK);
  // The upright case reports its size, a zero angle, its top-left corner and its centre, (60,35),
  // midway between 10..110 and 10..60.
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 50);
  EXPECT_EQ(info.angle, 0);
  EXPECT_EQ(info.x, 10);
  EXPECT_EQ(info.y, 10);
  EXPECT_EQ(info.centreX, 60);
  EXPECT_EQ(info.centreY, 35);

  // A 200 x 100 rectangle turned by 20 degrees about (300, 200).
  const double a = 20 * CV_PI / 180;
  TqRegionPos turned;
  const double corners[4][2] = {{-100, -50}, {100, -50}, {100, 50}, {-100, 50}};
  // A standard rotation of the corner offsets about (300,200), rounded to whole pixels, so the
  // checks allow 0.5 degree and 2 pixels.
  for (int i = 0; i < 4; ++i)
    turned.points[i] = {cvRound(300 + std::cos(a) * corners[i][0] - std::sin(a) * corners[i][1]),
                        cvRound(200 + std::sin(a) * corners[i][0] + std::cos(a) * corners[i][1])};
  ASSERT_EQ(ComputeRegionInfo(&turned, &info), TQ_OK);
  EXPECT_NEAR(info.angle, 20, 0.5);
  EXPECT_NEAR(info.width, 200, 2);
  EXPECT_NEAR(info.height, 100, 2);
  EXPECT_NEAR(info.centreX, 300, 2);
  EXPECT_NEAR(info.centreY, 200, 2);
  // x and y follow the turned first corner, the image of (-100,-50).
  EXPECT_NEAR(info.x, turned.points[0].x, 2);
  EXPECT_NEAR(info.y, turned.points[0].y, 2);
}

TEST(AnalysisGeometryTest, RegionsWithoutExtentAreRefused) {
  TqRegionInfo info{};
  // Four collinear points, one vertical line and one horizontal line, enclose no area.
  const TqRegionPos line = Quad(5, 0, 5, 10, 5, 20, 5, 30);
  const TqRegionPos flat = Quad(0, 7, 10, 7, 20, 7, 30, 7);
  EXPECT_EQ(ComputeRegionInfo(&line, &info), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(ComputeRegionInfo(&flat, &info), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(ComputeRegionInfo(nullptr, &info), TQ_E_BAD_ARGUMENT);
}

TEST(AnalysisGeometryTest, MinAreaQuadOfPointsOnATurnedRectangle) {
  // Outline pixels of a filled turned rectangle, as the detector marks them.
  cv::Mat view = cv::Mat::zeros(300, 400, CV_8U);
  const cv::RotatedRect rect(cv::Point2f(200, 150), cv::Size2f(220, 120), 27);
  cv::Point2f corners[4];
  rect.points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(view, polygon, 255);
  std::vector<cv::Point> marked;
  cv::findNonZero(view, marked);
  // The filled polygon has about 26400 pixels; OutlinePoints must keep far fewer, fewer than 1360,
  // twice the perimeter of 680.
  std::vector<cv::Point> points = OutlinePoints(marked);
  ASSERT_FALSE(points.empty());
  EXPECT_LT(points.size(), size_t(2 * (220 + 120) * 2));  // interior pixels are left out

  TqRegionPos quad;
  ASSERT_EQ(FindMinAreaQuad(points, &quad), TQ_OK);
  // Each true corner needs a found corner within 2 pixels.
  for (const cv::Point2f& expected : corners) {
    double nearest = 1e9;
    for (const TqRegionPoint& p : quad.points) nearest = std::min(nearest, double(std::hypot(p.x - expected.x, p.y - expected.y)));
    EXPECT_LT(nearest, 2.0);
  }
  // No points, or only two, give no quadrilateral.
  EXPECT_EQ(FindMinAreaQuad({}, &quad), TQ_E_NOT_FOUND);
  EXPECT_EQ(FindMinAreaQuad({{3, 4}, {3, 9}}, &quad), TQ_E_NOT_FOUND);
}

using AnalysisExportTest = SdkTest;

TEST_F(AnalysisExportTest, RegionInfoExportChecksItsArguments) {
  const TqRegionPos upright = Quad(10, 10, 110, 10, 110, 60, 10, 60);
  TqRegionInfo info{};
  EXPECT_EQ(TqGetImageRegionInfo(&upright, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageRegionInfo(nullptr, &info), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageRegionInfo(&upright, &info), TQ_OK);
  // After DeinitSdk the export refuses with TQ_E_NOT_INITIALISED; the SDK is then initialised
  // again, as the test found it.
  TqDeinitSdk();
  EXPECT_EQ(TqGetImageRegionInfo(&upright, &info), TQ_E_NOT_INITIALISED);
  TqInitSdk();
}
