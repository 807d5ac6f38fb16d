// Ridge period histogram.
#include <gtest/gtest.h>

#include <cmath>

#include "ExtractTestCanvas.h"
#include "RidgePeriod.h"

namespace {

using fptest::TestWork;

TEST(ExtractRidgePeriod, PrintWithoutAWholeWindowTakesTheDefaultPeriod) {
  TestWork t;
  // A chequer of foreground blocks: no 2 x 2 window is wholly foreground.
  for (int row = 1; row < zv::kBlockRows - 1; ++row) {
    for (int col = 1; col < zv::kBlockCols - 1; ++col) t.block(col, row) = (row + col) % 2 ? 1 : 0;
  }
  zv::ComputeRidgePeriod(t.image(), t.map(), t.histogram.data());
  EXPECT_EQ(t.histogram, (std::array<uint8_t, 7>{0, 0, 100, 0, 0, 0, 0}));
}

TEST(ExtractRidgePeriod, NoForegroundLeavesTheHistogramAlone) {
  TestWork t;
  t.histogram.fill(7);
  zv::ComputeRidgePeriod(t.image(), t.map(), t.histogram.data());
  EXPECT_EQ(t.histogram, (std::array<uint8_t, 7>{7, 7, 7, 7, 7, 7, 7}));
}

TEST(ExtractRidgePeriod, MeasuresStraightRidges) {
  struct Case {
    int period;
    int bin;  // half-period - 2
  };
  for (const Case c : {Case{8, 2}, Case{10, 3}, Case{12, 4}}) {
    TestWork t;
    t.fillInnerBlocks(1);  // code 1: horizontal ridges
    for (int y = 0; y < zv::kCanvasHeight; ++y) {
      for (int x = 0; x < zv::kCanvasWidth; ++x) {
        t.at(x, y) = static_cast<uint8_t>(120 + 100 * std::cos(2 * M_PI * y / c.period));
      }
    }
    zv::ComputeRidgePeriod(t.image(), t.map(), t.histogram.data());
    // The last inner column and row are never measured and keep the
    // default (half-period 4).
    EXPECT_GE(t.histogram[static_cast<size_t>(c.bin)], 90) << c.period;
    EXPECT_EQ(t.histogram[static_cast<size_t>(c.bin)] + (c.bin == 2 ? 0 : t.histogram[2]), 100) << c.period;
  }
}

TEST(ExtractRidgePeriod, BackgroundNearAMeasuredWindowCountsThroughTheSpread) {
  TestWork t;
  // One measurable 2 x 2 window (blocks 9..10) and one lone foreground
  // block far away that keeps the default.
  for (int row = 9; row <= 10; ++row) {
    for (int col = 9; col <= 10; ++col) t.block(col, row) = 1;
  }
  t.block(20, 30) = 1;
  for (int y = 0; y < zv::kCanvasHeight; ++y) {
    for (int x = 0; x < zv::kCanvasWidth; ++x) t.at(x, y) = static_cast<uint8_t>(120 + 100 * std::cos(2 * M_PI * y / 12));
  }
  zv::ComputeRidgePeriod(t.image(), t.map(), t.histogram.data());
  // The 6 x 6 blocks within two of the window take its half-period 6; with
  // the lone block at 4 that is 36 of 37 blocks (only the five foreground
  // blocks would give 80 / 20).
  EXPECT_EQ(t.histogram, (std::array<uint8_t, 7>{0, 0, 2, 0, 97, 0, 0}));
}

TEST(ExtractRidgePeriod, SignatureGapsOutside3To16AreIgnored) {
  int32_t s[32];
  // Peaks every 2 samples: gaps of 2 only.
  for (int n = 0; n < 32; ++n) s[n] = n % 2 ? 0 : 64;
  EXPECT_EQ(zv::PeriodOfSignature(s), 0);
  // One peak and one trough: no gap at all.
  for (int n = 0; n < 32; ++n) s[n] = n < 8 ? n * 8 : (n < 24 ? 64 - (n - 8) * 4 : (n - 24) * 2);
  EXPECT_EQ(zv::PeriodOfSignature(s), 0);
  // Peaks 17 apart.
  for (int n = 0; n < 32; ++n) s[n] = (n == 5 || n == 22) ? 200 : 0;
  EXPECT_EQ(zv::PeriodOfSignature(s), 0);
  // Peaks 8 apart.
  for (int n = 0; n < 32; ++n) s[n] = static_cast<int32_t>(100 + 90 * std::cos(2 * M_PI * n / 8));
  EXPECT_EQ(zv::PeriodOfSignature(s), 8);
}

}  // namespace
