// Singular points on the block orientation field.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ExtractTestCanvas.h"
#include "SingularPoints.h"

namespace {

using fptest::TestWork;
using zv::SingularPoint;

// Orientation code of ridges at angle a (radians, image axes, mod pi).
int CodeOf(double a) {
  double deg = std::fmod(a * 180.0 / M_PI, 180.0);
  if (deg < 0) deg += 180.0;
  const int steps = static_cast<int>(std::lround(deg / 22.5)) % 8;
  return (9 - steps - 1) % 8 + 1;  // 0 -> 1, 22.5 -> 8, ..., 157.5 -> 2
}

// The flow round a core at block coordinates (cx, cy), over the inner blocks.
void CoreField(TestWork& t, double cx, double cy, double turn = 0) {
  for (int row = 1; row < zv::kBlockRows - 1; ++row) {
    for (int col = 1; col < zv::kBlockCols - 1; ++col) {
      t.block(col, row) = static_cast<uint8_t>(CodeOf(turn + 0.5 * std::atan2(row - cy, col - cx)));
    }
  }
}

TEST(ExtractSingular, RingTurnsAndMidCodes) {
  const uint8_t once[13] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5};
  EXPECT_EQ(zv::RingTurnSum(once, 13), 12);
  // Steps of 4 or more count as 8 minus the step, steps of -4 or less as
  // the step plus 8.
  const uint8_t wraps[4] = {8, 1, 5, 2};  // -7 -> 1, 4 -> 4, -3
  EXPECT_EQ(zv::RingTurnSum(wraps, 4), 2);
  const uint8_t large[2] = {1, 6};  // 5 -> 3
  EXPECT_EQ(zv::RingTurnSum(large, 2), 3);
  struct Mid {
    int a, b, mid;
  };
  for (const Mid m : {Mid{0, 2, 1}, Mid{7, 1, 0}, Mid{6, 1, 7}, Mid{3, 4, 3}, Mid{1, 6, 7}}) {
    EXPECT_EQ(zv::CircularMidCode(m.a, m.b), m.mid) << m.a << "," << m.b;
  }
}

TEST(ExtractSingular, TouchingCandidatesFormOneClusterAtTheirMean) {
  using B = zv::BlockPosition;
  struct Point2 {
    int x, y;
  };
  struct Case {
    const char* name;
    std::vector<B> candidates;
    std::vector<Point2> clusters;  // 2-pixel units: 4 x mean block + 2
  };
  const std::vector<Case> cases = {
      {"diagonal neighbours", {B{5, 5}, B{6, 6}}, {{24, 24}}},
      {"two blocks apart", {B{5, 5}, B{7, 5}}, {{22, 22}, {30, 22}}},
      {"chain grows through later members", {B{5, 5}, B{9, 9}, B{6, 6}, B{7, 7}}, {{26, 26}, {38, 38}}},
      // 4 x 16 / 3 = 21, not 4 x (16 / 3) = 20.
      {"mean of four times the sum", {B{5, 5}, B{5, 6}, B{6, 5}}, {{23, 23}}},
  };
  for (const Case& c : cases) {
    SingularPoint clusters[zv::kMaxSingularClusters];
    ASSERT_EQ(zv::ClusterSingularCandidates(c.candidates.data(), static_cast<int>(c.candidates.size()), clusters),
              static_cast<int>(c.clusters.size()))
        << c.name;
    for (size_t i = 0; i < c.clusters.size(); ++i) {
      EXPECT_EQ(clusters[i].x, c.clusters[i].x) << c.name << " " << i;
      EXPECT_EQ(clusters[i].y, c.clusters[i].y) << c.name << " " << i;
    }
  }

  std::vector<B> apart;
  for (int i = 0; i < 12; ++i) apart.push_back(B{static_cast<int8_t>(3 + 2 * (i % 6)), static_cast<int8_t>(3 + 4 * (i / 6))});
  SingularPoint clusters[zv::kMaxSingularClusters];
  EXPECT_EQ(zv::ClusterSingularCandidates(apart.data(), 12, clusters), zv::kMaxSingularClusters);
}

TEST(ExtractSingular, FindsACoreWhereTheFlowTurns) {
  TestWork t;
  CoreField(t, 13.5, 17.5);
  SingularPoint points[2];
  ASSERT_EQ(zv::FindSingularPoints(t.map(), points), 1);
  EXPECT_NEAR(points[0].x, 4 * 13.5 + 2, 4);
  EXPECT_NEAR(points[0].y, 4 * 17.5 + 2, 4);
  EXPECT_GE(points[0].reliability, 8);
  EXPECT_GE(points[0].direction, 1);
}

TEST(ExtractSingular, ParallelFlowHasNoSingularPoint) {
  TestWork t;
  t.fillInnerBlocks(3);
  SingularPoint points[2];
  EXPECT_EQ(zv::FindSingularPoints(t.map(), points), 0);
  EXPECT_EQ(points[0].x, 0);
}

TEST(ExtractSingular, PointAmidBackgroundGetsNoDirection) {
  // Every coarse direction reads background (2 per sample, 14 > 8).
  TestWork t;
  t.block(13, 17) = 3;
  SingularPoint p{4 * 13 + 2, 4 * 17 + 2, 9, 9};
  zv::SingularPointDirection(t.map(), p);
  EXPECT_EQ(p.direction, 0);
  EXPECT_EQ(p.reliability, 0);
}

TEST(ExtractSingular, PointWithSamplesOffTheGridIsAtMost7Reliable) {
  // A core opens towards +x; moved to the right edge, the samples in that
  // direction run into the grid's background ring.
  TestWork middle;
  CoreField(middle, 13, 17);
  SingularPoint inside{4 * 13 + 2, 4 * 17 + 2, 0, 0};
  zv::SingularPointDirection(middle.map(), inside);
  EXPECT_GT(inside.reliability, 7);

  TestWork edge;
  CoreField(edge, 23, 17);
  SingularPoint cut{4 * 23 + 2, 4 * 17 + 2, 0, 0};
  zv::SingularPointDirection(edge.map(), cut);
  EXPECT_LE(std::abs((cut.direction - inside.direction + 24) % 16 - 8), 1);
  EXPECT_GE(cut.reliability, 1);
  EXPECT_LE(cut.reliability, 7);
}

TEST(ExtractSingular, KeepsTheTwoMostReliableEarlierFirstOnTies) {
  struct Case {
    std::vector<int> reliabilities;  // point i sits at x = 10 (i + 1)
    int kept;
    int firstX, secondX;
  };
  const std::vector<Case> cases = {
      {{5, 7, 0, 7}, 2, 20, 40},
      {{1, 6, 6, 9}, 2, 40, 20},  // of the rest, the earlier 6
      {{6, 6, 9}, 2, 30, 10},
      {{3, 0, 8}, 2, 30, 10},
      {{0, 4, 0}, 1, 20, 0},
      {{0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<SingularPoint> points;
    for (size_t i = 0; i < c.reliabilities.size(); ++i) {
      const auto v = static_cast<uint8_t>(10 * (i + 1));
      points.push_back(SingularPoint{v, v, 1, static_cast<uint8_t>(c.reliabilities[i])});
    }
    const int n = static_cast<int>(points.size());
    ASSERT_EQ(zv::KeepBestSingularPoints(points.data(), n), c.kept) << c.reliabilities.size();
    EXPECT_EQ(points[0].x, c.firstX);
    EXPECT_EQ(points[1].x, c.secondX);
    for (int i = 2; i < n; ++i) EXPECT_EQ(points[static_cast<size_t>(i)].x, 0);
  }
}

TEST(ExtractSingular, PairFacingEachOtherTakesTheLineDirectionsWhenClose) {
  struct Case {
    uint8_t bx, by;
    uint8_t da, db;  // resulting codes
  };
  // A at (30, 40) with code 15 (315 degrees, y up), B with code 7: they
  // face each other along a line at 307 / 127 degrees.
  for (const Case c : {Case{42, 56, 14, 6}, Case{54, 72, 15, 7}}) {
    SingularPoint pair[2] = {{30, 40, 15, 12}, {c.bx, c.by, 7, 11}};
    ASSERT_EQ(zv::CheckSingularPair(pair), 2);
    EXPECT_EQ(pair[0].direction, c.da);
    EXPECT_EQ(pair[1].direction, c.db);
    EXPECT_EQ(pair[0].reliability, 12);
    EXPECT_EQ(pair[1].reliability, 11);
  }
}

TEST(ExtractSingular, PairNotFacingKeepsOnlyTheFirstLessReliable) {
  SingularPoint pair[2] = {{30, 40, 7, 12}, {54, 72, 7, 11}};
  ASSERT_EQ(zv::CheckSingularPair(pair), 1);
  EXPECT_EQ(pair[0].reliability, 10);
  EXPECT_EQ(pair[1].x, 0);

  SingularPoint weak[2] = {{30, 40, 7, 2}, {54, 72, 7, 11}};
  EXPECT_EQ(zv::CheckSingularPair(weak), 0);
  EXPECT_EQ(weak[0].x, 0);
}

}  // namespace
