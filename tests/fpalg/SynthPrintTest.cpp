// The synthetic print generator: seeded, shaped like a sensor image, and
// wrapped in the sensor's image record.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "FirRecord.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "PhasePrint.h"

namespace {

// Averages the grey levels over columns x0..x1-1 and rows y0..y1-1 of a 152-pixel-wide image,
// indexing row times 152 plus column; an empty rectangle divides by zero.
double MeanOf(const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      sum += p[static_cast<size_t>(y) * 152 + x];
      ++n;
    }
  }
  return sum / n;
}

// Rendering depends only on its seeds, so repeating the three seeds gives identical bytes, while
// moving both the impression and render seeds from 70 to 71 must change at least one pixel.
TEST(SynthPrint, SameSeedSameImageOtherSeedOtherImage) {
  const auto a = fpsynth::RenderImpression(fpsynth::RandomMasterPrint(7), fpsynth::RandomImpression(70), 70);
  const auto b = fpsynth::RenderImpression(fpsynth::RandomMasterPrint(7), fpsynth::RandomImpression(70), 70);
  const auto c = fpsynth::RenderImpression(fpsynth::RandomMasterPrint(7), fpsynth::RandomImpression(71), 71);
  ASSERT_EQ(a.size(), 152u * 200u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(SynthPrint, FingerOnLightBackground) {
  const auto p = fpsynth::RenderImpression(fpsynth::RandomMasterPrint(2), fpsynth::CleanImpression(), 2);
  EXPECT_GT(MeanOf(p, 0, 0, 10, 10), 220);      // corner: background
  EXPECT_LT(MeanOf(p, 56, 80, 96, 120), 160);   // centre: ridges and valleys
  const double centre = MeanOf(p, 56, 80, 96, 120);
  double spread = 0;
  for (int y = 80; y < 120; ++y) {
    for (int x = 56; x < 96; ++x) spread += std::abs(p[static_cast<size_t>(y) * 152 + x] - centre);
  }
  // This is the mean absolute deviation over the 40 x 40 = 1600 centre pixels. Above 30 grey
  // levels, ridges and valleys alternate rather than forming an even dark patch.
  EXPECT_GT(spread / 1600, 30);
}

TEST(SynthPrint, PhasePrintKeepsItsMinutiaeApart) {
  // Ten minutiae are asked for at spacing 34, so every pair must end at least 24 apart.
  const fpsynth::PhasePrint print = fpsynth::MakePhasePrint(4, 10, 34.0);
  ASSERT_EQ(print.minutiae.size(), 10u);
  for (size_t i = 0; i < print.minutiae.size(); ++i) {
    for (size_t j = i + 1; j < print.minutiae.size(); ++j) {
      EXPECT_GE(std::hypot(print.minutiae[i].x - print.minutiae[j].x, print.minutiae[i].y - print.minutiae[j].y),
                34.0 - 10.0);  // centres are nudged by up to a period
    }
    EXPECT_LT(print.minutiae[i].direction, 360);
  }
}

TEST(SynthPrint, FirRecordCarriesSizesAndPixels) {
  // Filling a uint8_t vector with iota wraps every 256, so pixel i holds i mod 256 and any shifted
  // copy would fail the final comparison.
  std::vector<uint8_t> pixels(152 * 200);
  std::iota(pixels.begin(), pixels.end(), 0);
  const auto record = fpsynth::WrapFirRecord(pixels);
  // 46 header bytes plus 152 * 200 = 30400 pixels.
  ASSERT_EQ(record.size(), 46u + 30400u);
  EXPECT_EQ(record[0], 'F');
  EXPECT_EQ(record[1], 'I');
  EXPECT_EQ(record[2], 'R');
  // Width and height are big-endian 16-bit values at offsets 41 and 43, so 152 gives bytes 0, 152
  // and 200 gives 0, 200.
  EXPECT_EQ(record[41], 0);
  EXPECT_EQ(record[42], 152);
  EXPECT_EQ(record[43], 0);
  EXPECT_EQ(record[44], 200);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), record.begin() + 46));
}

}  // namespace
