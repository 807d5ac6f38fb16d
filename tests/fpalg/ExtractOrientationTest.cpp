// Block orientation, directional enhancement and binarisation.
#include <gtest/gtest.h>

#include <cmath>

#include "ExtractTestCanvas.h"
#include "Orientation.h"
#include "RidgeFilter.h"

namespace {

using fptest::TestWork;

TEST(ExtractOrientation, PlanesAndCodesOfTheWorkedExamples) {
  uint8_t c = 0;
  uint8_t s = 0;
  zv::BlockGradientPlanes(0, 0, c, s);  // no gradient at all
  EXPECT_EQ(c, 100);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(zv::OrientationCodeFromPlanes(c, s), 3);  // t = -90, v = -100

  zv::BlockGradientPlanes(0, -5000, c, s);  // horizontal ridges: gx = 0
  EXPECT_EQ(c, 200);
  EXPECT_EQ(s, 100);
  EXPECT_EQ(zv::OrientationCodeFromPlanes(c, s), 1);

  EXPECT_EQ(zv::OrientationCodeFromPlanes(100, 200), 7);  // t = 90, v = 100
  zv::BlockGradientPlanes(-7, 0, c, s);
  EXPECT_EQ(s, 200);
}

// Straight ridges at a known angle: every inner block gets the code of that
// angle.
TEST(ExtractOrientation, CodesFollowTheRidgeAngle) {
  struct Case {
    double degrees;
    int code;
  };
  for (const Case k : {Case{0, 1}, Case{22.5, 8}, Case{45, 7}, Case{67.5, 6}, Case{90, 5}, Case{112.5, 4},
                       Case{135, 3}, Case{157.5, 2}}) {
    TestWork t;
    const double a = k.degrees * M_PI / 180.0;
    for (int y = 0; y < zv::kCanvasHeight; ++y) {
      for (int x = 0; x < zv::kCanvasWidth; ++x) {
        const double across = -x * std::sin(a) + y * std::cos(a);
        t.at(x, y) = static_cast<uint8_t>(120 + 60 * std::cos(2 * M_PI * across / 9.0));
      }
    }
    t.fillInnerBlocks(1);
    zv::ComputeOrientationField(t.image(), t.map());
    EXPECT_EQ(t.block(13, 18), k.code) << k.degrees;
    EXPECT_EQ(t.block(3, 30), k.code) << k.degrees;
    EXPECT_EQ(t.block(0, 0), 0);  // the ring is never coded
  }
}

TEST(ExtractOrientation, KernelsSumTo512AndTurnWithTheirCode) {
  for (int code = 1; code <= 8; ++code) {
    int sum = 0;
    for (const auto& row : zv::RidgeKernelFor(code)) {
      for (int v : row) sum += v;
    }
    EXPECT_EQ(sum, 512) << code;
  }
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(zv::RidgeKernelFor(5)[r][c], zv::RidgeKernelFor(1)[c][r]);
      EXPECT_EQ(zv::RidgeKernelFor(6)[r][c], zv::RidgeKernelFor(4)[r][6 - c]);
      EXPECT_EQ(zv::RidgeKernelFor(8)[r][c], zv::RidgeKernelFor(2)[r][6 - c]);
    }
  }
}

TEST(ExtractEnhance, SaturatesLargeSumsAndZeroesNonPositiveOnes) {
  TestWork t;
  t.fill(255);
  t.fillInnerBlocks(1);
  // A bright 3-pixel ridge on black: the ridge centre saturates, the pixels
  // two rows off it go negative.
  for (int y = 0; y < zv::kCanvasHeight; ++y) {
    for (int x = 0; x < zv::kCanvasWidth; ++x) t.at(x, y) = (y >= 99 && y <= 101) ? 255 : 0;
  }
  t.at(100, 20) = 9;  // background block keeps its value
  t.block(12, 2) = 0;
  zv::EnhanceRidges(t.image(), t.map());
  EXPECT_EQ(t.at(50, 100), 255);
  EXPECT_EQ(t.at(50, 103), 0);
  EXPECT_EQ(t.at(100, 20), 9);
  EXPECT_EQ(t.at(3, 100), 255);  // inside the margin: untouched
}

TEST(ExtractBinarize, PixelAtTheSampleMeanIsRidgeButZeroNeverIs) {
  TestWork t;
  t.fillInnerBlocks(1);
  t.fill(100);
  // Samples of code 1 lie two rows above and below: all 100, mean
  // 100 x 10 x 205 / 2048 = 100 (truncated).
  t.at(60, 60) = 100;
  t.at(61, 60) = 99;
  zv::BinarizeRidges(t.image(), t.map());
  EXPECT_EQ(t.at(60, 60), 1);
  EXPECT_EQ(t.at(61, 60), 0);
  EXPECT_EQ(t.at(4, 4), 0);  // outside the area

  TestWork z;
  z.fillInnerBlocks(1);
  z.fill(0);
  zv::BinarizeRidges(z.image(), z.map());
  EXPECT_EQ(z.at(60, 60), 0);
}

TEST(ExtractBinarize, DecidesOnTheImageAsItWasBeforeBinarising) {
  // Rows in pairs of 5 and 6, horizontal ridges (samples two rows up and
  // down). A 5 sits below the mean 6 of its samples; had the rows above
  // already turned to 0/1, it would pass.
  TestWork t;
  t.fillInnerBlocks(1);
  for (int y = 0; y < zv::kCanvasHeight; ++y) {
    for (int x = 0; x < zv::kCanvasWidth; ++x) t.at(x, y) = y % 4 < 2 ? 5 : 6;
  }
  zv::BinarizeRidges(t.image(), t.map());
  for (int y = 40; y < 48; ++y) EXPECT_EQ(t.at(70, y), y % 4 < 2 ? 0 : 1) << y;
}

}  // namespace
