// Resampling onto the canvas, foreground segmentation and contrast
// levelling.
#include <gtest/gtest.h>

#include "Contrast.h"
#include "ExtractTestCanvas.h"
#include "Pipeline.h"
#include "Resample.h"
#include "Segmentation.h"

namespace {

using fptest::TestWork;

// The sensor image is written into the first 152 × 200 bytes of the canvas buffer and resampled in
// place. Sensor column 0 lands on canvas column 3, and the white frame is 3 columns wide on each
// side, 6 rows on top and 7 rows at the bottom.
TEST(ExtractResample, LastColumnsBlendThenCopyTheSensorsLastPixel) {
  TestWork t;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 152; ++x) t.pixels[static_cast<size_t>(y) * 152 + x] = x == 151 ? 0 : (x == 150 ? 255 : 90);
  }
  zv::ResampleSensorImage(t.pixels.data());
  for (int y : {6, 140, 280}) {
    EXPECT_EQ(t.at(3 + 207, y), 153) << y;  // (0 x 51 + 255 x 77) / 128
    EXPECT_EQ(t.at(3 + 208, y), 0) << y;
    EXPECT_EQ(t.at(3, y), 90) << y;
    EXPECT_EQ(t.at(2, y), 255) << y;
    EXPECT_EQ(t.at(212, y), 255) << y;
  }
  for (int x : {0, 100, 215}) {
    EXPECT_EQ(t.at(x, 5), 255);
    EXPECT_EQ(t.at(x, 281), 255);
  }
}

// 128 × 93 / 128 = 93 exactly. 273 × 93 = 25389, which is 198 × 128 + 45, so that row still shows
// 198.
TEST(ExtractResample, RowsStretchBySourceRows) {
  TestWork t;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 152; ++x) t.pixels[static_cast<size_t>(y) * 152 + x] = static_cast<uint8_t>(y);
  }
  zv::ResampleSensorImage(t.pixels.data());
  // Output row j samples source row 93 j / 128; row 274 copies row 199.
  EXPECT_EQ(t.at(50, 6 + 0), 0);
  EXPECT_EQ(t.at(50, 6 + 1), 0);  // 93 / 128 of the way to 1, truncated
  EXPECT_EQ(t.at(50, 6 + 128), 93);
  EXPECT_EQ(t.at(50, 6 + 273), 198);  // 198 + 45/128
  EXPECT_EQ(t.at(50, 6 + 274), 199);
}

// The percentages agree with the foreground count over the canvas's 27 × 36 = 972 blocks,
// truncated. For example 25 × 15 − 4 = 371 blocks, and 371 × 100 / 972 = 38.
TEST(ExtractSegment, StripedRectangleIsTheForegroundLessItsCorners) {
  struct Case {
    int cols, rows, percent;
  };
  // The majority passes round off the four corner blocks.
  for (const Case c : {Case{25, 15, 38}, Case{22, 18, 40}, Case{20, 30, 61}}) {
    TestWork t;
    t.fill(255);
    t.stripeBlocks(1, 3, c.cols, c.rows);
    ASSERT_EQ(zv::SegmentForeground(t.work), 1);
    EXPECT_EQ(t.countBlocks(1), c.cols * c.rows - 4);
    EXPECT_EQ(t.work.foregroundPercent, c.percent);
    // The corner block is cleared, its neighbour along the edge is kept, and the block just past
    // the rectangle's right side stays background.
    EXPECT_EQ(t.block(1, 3), 0);
    EXPECT_EQ(t.block(2, 3), 1);
    EXPECT_EQ(t.block(1 + c.cols, 4), 0);
  }
}

TEST(ExtractSegment, ReportsTheCentreOfTheForeground) {
  TestWork t;
  t.fill(255);
  t.stripeBlocks(4, 6, 10, 12);
  ASSERT_EQ(zv::SegmentForeground(t.work), 1);
  // Columns 4..13 and rows 6..17 average 8.5 and 11.5, truncated.
  EXPECT_EQ(t.work.foregroundCentreX, 8 * 8);
  EXPECT_EQ(t.work.foregroundCentreY, 11 * 8);
}

// The small 6 × 6 part lies well apart from the 12 × 20 part. It is cleared block by block while
// the large part survives.
TEST(ExtractSegment, OfTwoPartsKeepsOnlyTheOneErodedLast) {
  TestWork t;
  t.fill(255);
  t.stripeBlocks(2, 2, 12, 20);   // large part
  t.stripeBlocks(18, 26, 6, 6);   // small part, apart from it
  ASSERT_EQ(zv::SegmentForeground(t.work), 1);
  EXPECT_EQ(t.block(8, 10), 1);
  for (int row = 26; row < 32; ++row) {
    for (int col = 18; col < 24; ++col) EXPECT_EQ(t.block(col, row), 0) << col << "," << row;
  }
}

// The blank 3 × 3 blocks cover columns 10 to 12 and rows 12 to 14, and the checked block is their
// centre.
TEST(ExtractSegment, HoleInsideThePrintIsFilled) {
  TestWork t;
  t.fill(255);
  t.stripeBlocks(2, 2, 20, 26);
  for (int y = 12 * 8; y < 15 * 8; ++y) {
    for (int x = 10 * 8; x < 13 * 8; ++x) t.at(x, y) = 255;  // 3 x 3 blocks blank
  }
  ASSERT_EQ(zv::SegmentForeground(t.work), 1);
  EXPECT_EQ(t.block(11, 13), 1);
}

// A flat canvas has no texture at any grey level, so segmentation reports failure with 0 for
// white, mid-grey and black alike.
TEST(ExtractSegment, BlankCanvasHasNoForeground) {
  for (uint8_t grey : {255, 128, 0}) {
    TestWork t;
    t.fill(grey);
    EXPECT_EQ(zv::SegmentForeground(t.work), 0) << int{grey};
  }
}

// Deviations of ±20 come out as ±60, a factor of 3 that equals the gain 384 divided by 128.
TEST(ExtractContrast, LevelsToMean120) {
  TestWork t;
  for (int y = 0; y < zv::kCanvasHeight; ++y) {
    for (int x = 0; x < zv::kCanvasWidth; ++x) t.at(x, y) = x % 2 ? 100 : 140;
  }
  ASSERT_EQ(zv::NormalizeContrast(t.image()), 1);
  // Mean 120, variance 400: gain IntSqrt(58,982,400 / 400) = 384.
  EXPECT_EQ(t.at(9, 50), 60);
  EXPECT_EQ(t.at(10, 50), 180);
  EXPECT_EQ(t.at(1, 0), 60);  // the margin is levelled too
}

// The odd pixel lies in the margin, so it does not keep the image from counting as flat. The
// refusal leaves that pixel as it was, unlike the levelling above.
TEST(ExtractContrast, FlatImageIsRefusedAndLeftAlone) {
  TestWork t;
  t.fill(77);
  t.at(2, 2) = 200;  // inside the margin only
  EXPECT_EQ(zv::NormalizeContrast(t.image()), 0);
  EXPECT_EQ(t.at(50, 50), 77);
  EXPECT_EQ(t.at(2, 2), 200);
}

// The spread 40, 20 and 10 is 160 × 4/16, 160 × 2/16 and 160 × 1/16, which matches the 3 × 3
// kernel [1 2 1] ⊗ [1 2 1] / 16. A zero two columns away shows the reach is one pixel.
TEST(ExtractContrast, SmoothingSpreadsAPixelBinomially) {
  TestWork t;
  t.fill(0);
  t.at(50, 60) = 160;
  t.at(3, 3) = 160;  // outside the smoothed area: kept
  zv::SmoothImage(t.image());
  EXPECT_EQ(t.at(50, 60), 40);
  EXPECT_EQ(t.at(51, 60), 20);
  EXPECT_EQ(t.at(50, 59), 20);
  EXPECT_EQ(t.at(49, 61), 10);
  EXPECT_EQ(t.at(52, 60), 0);
  EXPECT_EQ(t.at(3, 3), 160);
}

// 255 − 30 = 225, checked at both opposite corners, so inversion covers the whole canvas including
// the margin.
TEST(ExtractContrast, InversionTurnsRidgesBright) {
  TestWork t;
  t.fill(30);
  zv::InvertImage(t.image());
  EXPECT_EQ(t.at(0, 0), 225);
  EXPECT_EQ(t.at(215, 287), 225);
}

}  // namespace
