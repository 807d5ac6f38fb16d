// Minutiae of phase-modelled prints, whose true places and directions are
// known, are found where they are.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "Impression.h"
#include "PhasePrint.h"
#include "fpalg/Extraction.h"
#include "fpalg/Record.h"

namespace {

// The tolerance is in record units, which are half the canvas scale.
constexpr int kPositionTolerance = 2;    // record units (2 canvas pixels)
constexpr int kDirectionTolerance = 20;  // degrees

// Gives the smaller angle between two directions in degrees. For example, 350 and 10 give 340,
// which is over 180, so 20.
int CircularDifference(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

TEST(ExtractGroundTruth, PhasePrintMinutiaeAreFoundInPlaceAndDirection) {
  int truths = 0;
  int found = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const fpsynth::PhasePrint print = fpsynth::MakePhasePrint(seed);
    const fpsynth::ImpressionParams placement = fpsynth::CleanImpression();
    const std::vector<uint8_t> pixels = fpsynth::RenderImpression(print.master, placement, seed);
    std::array<uint8_t, 256> tz{};
    ASSERT_EQ(zv::ExtractTzFromImage(pixels.data(), tz.data()), 0) << seed;
    for (const fpsynth::TrueMinutia& t : print.minutiae) {
      double sx = 0;
      double sy = 0;
      fpsynth::MasterToSensor(placement, t.x, t.y, sx, sy);
      // The sensor position is scaled onto the canvas, offset by the canvas origin, then halved
      // into record units, matching how the record stores x and y.
      const double ux = (fpsynth::kCanvasLeft + sx * fpsynth::kSensorToCanvas) / 2;
      const double uy = (fpsynth::kCanvasTop + sy * fpsynth::kSensorToCanvas) / 2;
      ++truths;
      // tz[1] is the count of minutiae stored in the record.
      for (int i = 0; i < tz[1]; ++i) {
        const zv::MinutiaWordFields m = zv::UnpackMinutiaWord(zv::ReadMinutiaWord(tz.data(), i));
        if (std::hypot(m.x - ux, m.y - uy) <= kPositionTolerance &&
            CircularDifference(m.direction, t.direction) <= kDirectionTolerance) {
          ++found;
          break;
        }
      }
    }
  }
  std::printf("ground truth: %d of %d minutiae found within %d units and %d degrees\n", found, truths,
              kPositionTolerance, kDirectionTolerance);
  // Requires enough true minutiae over the 8 seeds for the percentage to mean something.
  ASSERT_GT(truths, 40);
  // At least 85% must be found. Multiplying both sides avoids integer division, so for example 35
  // of 41 passes (3500 >= 3485).
  EXPECT_GE(found * 100, truths * 85);
}

}  // namespace
