// Stroke drawing of the sign screen: widths, the interpolated run, and ink
// on the signature image, with hostile values from the program.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "core/image/ImageRecord.h"
#include "identity/signscreen/SignStroke.h"

namespace {

using tq::SignStrokePoint;
using tq::StrokeEvent;

// Each case is pressure, range, pen width and expected width; pen 0 gives base 6, pens above 20
// are held to 20, and the last case, 18 x (INT32_MAX - 2) / (INT32_MAX - 1) + 1, is just under 19,
// giving 18, although the product exceeds 32 bits.
TEST(SignStrokeWidth, FollowsPressureWithinTheBaseWidth) {
  struct Case {
    int32_t pressure, pressureMax, penWidth, width;
  };
  const Case cases[] = {
      {512, 1024, 0, 3},       // base 6: 5 x 511 / 1023 + 1
      {1024, 1024, 0, 6},      {1, 1024, 0, 1},        {1024, 1024, 25, 20}, {1024, 1024, 20, 20},
      {1024, 1024, 9, 9},      {0, 1024, 0, 1},        {0, 2, 6, 1},  // 1 - 5 would be negative
      {1, 1, 8, 8},            // a range of one step: the base width
      {1024, 1024, -5, 1},     // a negative pen width draws thin, not negative
      {INT32_MAX, INT32_MAX, 10, 10}, {INT32_MAX - 1, INT32_MAX, 19, 18},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tq::StrokeWidth(c.pressure, c.pressureMax, c.penWidth), c.width)
        << c.pressure << "/" << c.pressureMax << " pen " << c.penWidth;
}

TEST(SignStrokeRun, StepsTheWidthOnePixelAtATime) {
  struct Case {
    SignStrokePoint from, to;
    std::vector<SignStrokePoint> run;
  };
  // One point per width step: 2 to 6 over 40 pixels gives widths 2, 3, 4, 5, 6 at 10-pixel
  // intervals, and equal widths or equal positions give only the two ends.
  const Case cases[] = {
      {{0, 0, 2}, {40, 0, 6}, {{0, 0, 2}, {10, 0, 3}, {20, 0, 4}, {30, 0, 5}, {40, 0, 6}}},
      {{0, 40, 6}, {0, 0, 2}, {{0, 40, 6}, {0, 30, 5}, {0, 20, 4}, {0, 10, 3}, {0, 0, 2}}},
      {{24, 32, 2}, {0, 0, 6}, {{24, 32, 2}, {18, 24, 3}, {12, 16, 4}, {6, 8, 5}, {0, 0, 6}}},
      {{5, 5, 3}, {9, 9, 3}, {{5, 5, 3}, {9, 9, 3}}},
      {{5, 5, 1}, {5, 5, 20}, {{5, 5, 1}, {5, 5, 20}}},
  };
  for (const Case& c : cases) {
    std::vector<SignStrokePoint> run;
    tq::InterpolateStroke(c.from, c.to, &run);
    ASSERT_EQ(run.size(), c.run.size());
    for (size_t i = 0; i < run.size(); ++i) {
      EXPECT_NEAR(run[i].x, c.run[i].x, 1e-3) << i;
      EXPECT_NEAR(run[i].y, c.run[i].y, 1e-3) << i;
      EXPECT_EQ(run[i].width, c.run[i].width) << i;
    }
  }
  float x = 0, y = 0;
  // A zero-length segment has no direction, so no point along it is produced.
  EXPECT_FALSE(tq::PointAlongSegment(3, 4, 3, 4, 1, &x, &y));
}

// Reads the first byte of the four-byte pixel at (x, y), which an untouched white pixel keeps at
// 255.
uint8_t Blue(const TqAlphaImageRec& image, int x, int y) { return tq::PictureRow(image, y)[x * 4]; }

// Defaults to a 100 x 60 area, pressure out of 1024 and pen width 0.
StrokeEvent Point(int first, double x, double y, int pressure = 512, int width = 100, int height = 60) {
  return StrokeEvent{first, width, height, pressure, 1024, 0, x, y};
}

TEST(SignStrokeInk, DotsLinesAndANewAreaSize) {
  tq::SignCanvas canvas;
  tq::ApplyStrokePoint(canvas, Point(1, 20, 30));
  ASSERT_NE(canvas.image, nullptr);
  EXPECT_EQ(canvas.image->width, 100);
  EXPECT_EQ(canvas.image->height, 60);
  // A dot of diameter 3 at the point, nothing beyond it; alpha stays opaque.
  EXPECT_LT(Blue(*canvas.image, 20, 30), 128);
  EXPECT_EQ(Blue(*canvas.image, 23, 30), 255);
  EXPECT_EQ(Blue(*canvas.image, 20, 27), 255);
  EXPECT_EQ(tq::PictureRow(*canvas.image, 30)[20 * 4 + 3], 255);

  tq::ApplyStrokePoint(canvas, Point(0, 80, 30, 1024));
  // At full pressure, the line from (20, 30) to (80, 30) inks every sampled pixel between the dot
  // and the end, while a pixel 10 rows lower stays white.
  for (int x = 22; x <= 78; x += 8) EXPECT_LT(Blue(*canvas.image, x, 30), 128) << x;
  EXPECT_EQ(Blue(*canvas.image, 50, 40), 255);

  // Another area size: a fresh white image, the earlier ink gone.
  tq::ApplyStrokePoint(canvas, Point(1, 5, 5, 512, 120, 60));
  EXPECT_EQ(canvas.image->width, 120);
  EXPECT_EQ(Blue(*canvas.image, 50, 30), 255);
}

TEST(SignStrokeInk, OutOfRangePressureMakesTheImageButDrawsNothing) {
  tq::SignCanvas canvas;
  tq::ApplyStrokePoint(canvas, Point(1, 20, 30));
  const SignStrokePoint before = canvas.current;
  // A range of 0, pressure above the range and negative pressure: none moves the current point or
  // inks (50, 50).
  for (const StrokeEvent& event : {StrokeEvent{0, 100, 60, 10, 0, 0, 50, 50}, StrokeEvent{0, 100, 60, 2000, 1024, 0, 50, 50},
                                   StrokeEvent{0, 100, 60, -1, 1024, 0, 50, 50}}) {
    tq::ApplyStrokePoint(canvas, event);
    EXPECT_EQ(canvas.current.x, before.x);
    EXPECT_EQ(Blue(*canvas.image, 50, 50), 255);
  }
  tq::SignCanvas fresh;
  // Even a first point with a bad range creates the white image from its area size.
  tq::ApplyStrokePoint(fresh, StrokeEvent{1, 40, 30, 5, 0, 0, 10, 10});
  ASSERT_NE(fresh.image, nullptr);
  EXPECT_EQ(Blue(*fresh.image, 10, 10), 255);
}

TEST(SignStrokeInk, HostileValuesAreHeldToBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  tq::SignCanvas canvas;
  // Areas too large or empty make no image.
  for (const auto& [width, height] : {std::pair{100000, 100000}, {0, 10}, {-5, 10}, {INT32_MAX, 1}}) {
    // Pressure 1 of 2 is valid, so only the area decides: 100000 squared, zero, negative and
    // INT32_MAX wide all leave image null.
    tq::ApplyStrokePoint(canvas, StrokeEvent{1, width, height, 1, 2, 0, 1, 1});
    EXPECT_EQ(canvas.image, nullptr) << width << " x " << height;
  }
  tq::ApplyStrokePoint(canvas, Point(1, 10, 10));
  ASSERT_NE(canvas.image, nullptr);
  // Points that are not numbers are dropped; far ones are held to the area.
  tq::ApplyStrokePoint(canvas, Point(0, nan, 10));
  tq::ApplyStrokePoint(canvas, Point(0, 10, inf));
  EXPECT_EQ(canvas.current.x, 10);
  EXPECT_EQ(canvas.current.y, 10);
  // Huge coordinates at full pressure are held to the area's edges: x at the width of 100 and y at
  // 0.
  tq::ApplyStrokePoint(canvas, Point(0, 1e30, -1e30, 1024));
  EXPECT_EQ(canvas.current.x, 100);
  EXPECT_EQ(canvas.current.y, 0);
  // Pressure INT32_MAX of INT32_MAX with pen width INT32_MIN still gives width 1, as the -5 pen
  // case does.
  tq::ApplyStrokePoint(canvas, StrokeEvent{0, 100, 60, INT32_MAX, INT32_MAX, INT32_MIN, 50, 50});
  EXPECT_EQ(canvas.current.width, 1);
}

}  // namespace
