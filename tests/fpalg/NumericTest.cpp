/*
 * Checks the numeric helpers against exact cases and the standard library: the integer floor
 * square root, degree sine, cosine and tangent with angle wrapping, arctangent to whole degrees,
 * the direction of a vector between two points, the circular mean of two angles, and byte fill and
 * copy that ignore counts of zero or below.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Numeric.h"

namespace {

TEST(Numeric, IntSqrtCases) {
  const struct {
    int32_t n, root;
  } cases[] = {{1, 1}, {3, 1}, {4, 2}, {144, 12}, {0, 0}, {-5, 0}, {2, 1}, {15, 3}, {16, 4}, {1 << 30, 1 << 15}};
  for (const auto& c : cases) EXPECT_EQ(zv::IntSqrt(c.n), c.root) << c.n;
}

// The test is exhaustive below 2^20 and then runs 200000 random values up to INT32_MAX. The
// products are taken in 64 bits because (r + 1)² overflows 32 bits for roots near 46341.
TEST(Numeric, IntSqrtIsTheFloorRootEverywhere) {
  for (int32_t n = 1; n < (1 << 20); ++n) {
    const int32_t r = zv::IntSqrt(n);
    ASSERT_TRUE(int64_t{r} * r <= n && int64_t{r + 1} * (r + 1) > n) << n;
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(1, INT32_MAX);
  for (int k = 0; k < 200000; ++k) {
    const int32_t n = any(rng);
    const int32_t r = zv::IntSqrt(n);
    ASSERT_TRUE(int64_t{r} * r <= n && int64_t{r + 1} * (r + 1) > n) << n;
  }
}

TEST(Numeric, SineCosineTangentCases) {
  EXPECT_FLOAT_EQ(zv::SinDeg(-30), -0.5f);
  EXPECT_FLOAT_EQ(zv::SinDeg(390), 0.5f);
  EXPECT_FLOAT_EQ(zv::SinDeg(210), -0.5f);
  EXPECT_FLOAT_EQ(zv::SinDeg(150), 0.5f);
  // Sine and cosine reduce any multiple of 360; -750 acts as -30.
  EXPECT_FLOAT_EQ(zv::SinDeg(-750), -0.5f);
  EXPECT_FLOAT_EQ(zv::CosDeg(0), 1.0f);
  EXPECT_FLOAT_EQ(zv::CosDeg(60), 0.5f);
  EXPECT_FLOAT_EQ(zv::CosDeg(-120), -0.5f);
  // The tangent at ±90 and 270 is clamped to ±100.
  EXPECT_FLOAT_EQ(zv::TanDeg(90), 100.0f);
  EXPECT_FLOAT_EQ(zv::TanDeg(-90), -100.0f);
  EXPECT_FLOAT_EQ(zv::TanDeg(270), -100.0f);
  EXPECT_FLOAT_EQ(zv::TanDeg(135), -1.0f);
  EXPECT_FLOAT_EQ(zv::TanDeg(225), 1.0f);
  EXPECT_FLOAT_EQ(zv::TanDeg(89), 57.289917f);  // kept below the rounded value
  EXPECT_FLOAT_EQ(zv::TanDeg(-400), 0.0f);      // one correction cannot reach 0..360
  EXPECT_FLOAT_EQ(zv::TanDeg(800), 0.0f);
}

TEST(Numeric, SineTableIsSixDecimals) {
  for (int k = 0; k <= 90; ++k) {
    // The reference rounds std::sin to six decimals, the precision SinDeg is expected to return
    // for 0..90.
    const double expected = std::round(std::sin(k * M_PI / 180.0) * 1e6) / 1e6;
    EXPECT_FLOAT_EQ(zv::SinDeg(static_cast<int16_t>(k)), static_cast<float>(expected)) << k;
  }
}

TEST(Numeric, AtanDegCases) {
  const struct {
    float x;
    int16_t degrees;
  } cases[] = {{1.0f, 45}, {-1.0f, -45}, {0.5f, 27}, {57.29f, 90}, {28.7f, 89}, {0.01f, 0},
               {0.0f, 0},  {-57.29f, -90}, {-28.7f, -89}, {1.7320508f, 60}, {0.2679f, 15}};
  for (const auto& c : cases) EXPECT_EQ(zv::AtanDeg(c.x), c.degrees) << c.x;
}

TEST(Numeric, VectorAngleCases) {
  const struct {
    int16_t x1, y1, x2, y2, angle;
  } cases[] = {{0, 0, 0, 5, 90},  {0, 0, 0, -5, 270}, {0, 0, -3, 0, 180}, {0, 0, 3, -3, 315}, {0, 0, 0, 0, 90},
               {0, 0, 3, 0, 0},   {0, 0, 3, 3, 45},   {0, 0, -3, 3, 135}, {0, 0, -3, -3, 225}, {5, 5, 6, 5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(zv::VectorAngle(c.x1, c.y1, c.x2, c.y2), c.angle) << c.x2 << "," << c.y2;
  }
}

// The direction between two points must be exactly the arctangent of their
// slope, for every step inside a print and beyond it.
TEST(Numeric, VectorAngleEqualsTheArctangentOfTheSlopeForEveryStep) {
  // Vertical steps give 90 or 270. Leftward steps add 180 to the arctangent; downward-right steps
  // add 360 to reach the 0..360 range.
  const auto bySlope = [](int x1, int y1, int x2, int y2) {
    if (x2 == x1) return y2 < y1 ? 270 : 90;
    const int e = zv::AtanDeg(static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1));
    if (x2 < x1) return e + 180;
    if (y2 < y1) return e + 360;
    return e;
  };
  int differing = 0;
  for (int dy = -260; dy <= 260; ++dy) {
    for (int dx = -260; dx <= 260; ++dx) {
      // Steps up to ±260 each way are centred on (150, 150); the last check is far outside that
      // range.
      const int x1 = 150 - dx / 2, y1 = 150 - dy / 2;
      differing += zv::VectorAngle(x1, y1, x1 + dx, y1 + dy) != bySlope(x1, y1, x1 + dx, y1 + dy);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(zv::VectorAngle(-3000, 20, 3000, -9000), bySlope(-3000, 20, 3000, -9000));
}

TEST(Numeric, AngleMeanCases) {
  EXPECT_EQ(zv::AngleMean(350, 10), 0);
  EXPECT_EQ(zv::AngleMean(10, 350), 0);
  EXPECT_EQ(zv::AngleMean(0, 180), 90);
  EXPECT_EQ(zv::AngleMean(340, 350), 345);
  // The mean follows the shorter arc: from 300 to 100 is 160 through 360, so the midpoint is 300 +
  // 80 = 380, which wraps to 20. Opposite angles 0 and 180 give 90.
  EXPECT_EQ(zv::AngleMean(300, 100), 20);
}

TEST(Numeric, ByteHelpersIgnoreNonPositiveCounts) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  zv::FillBytes(buffer, 9, 0);
  zv::FillBytes(buffer, 9, -3);
  zv::CopyBytes(buffer, "xyzw", -1);
  EXPECT_EQ(buffer[0], 1);
  // A count of 2 fills only the first two bytes.
  zv::FillBytes(buffer, 9, 2);
  EXPECT_EQ(buffer[1], 9);
  EXPECT_EQ(buffer[2], 3);
}

}  // namespace
