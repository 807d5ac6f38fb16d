// Binary cleanup, thinning, pruning and the skeleton walking primitives.
#include <gtest/gtest.h>

#include "BinaryCleanup.h"
#include "ExtractTestCanvas.h"
#include "SkeletonWalk.h"
#include "Thinning.h"

namespace {

using fptest::TestWork;
using zv::Point;

Point P(int x, int y) { return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

int CountSet(TestWork& t) {
  int n = 0;
  for (int i = 0; i < zv::kCanvasPixels; ++i) n += t.pixels[static_cast<size_t>(i)] != 0;
  return n;
}

TEST(ExtractBinarySmooth, RemovesLoneAndSideOnlyPixelsAndClosesNotches) {
  TestWork t;
  t.fillInnerBlocks(1);
  t.at(40, 40) = 1;                                          // lone pixel
  t.at(60, 60) = t.at(61, 60) = 1;                           // two side by side: each has one neighbour
  t.at(80, 79) = t.at(79, 80) = t.at(81, 80) = 1;            // notch at (80, 80): three sides set
  t.at(100, 100) = t.at(101, 100) = t.at(100, 101) = t.at(101, 101) = 1;  // a 2 x 2 blob stays
  t.at(9, 9) = 1;                                            // in a background block
  t.block(1, 1) = 0;
  zv::SmoothBinaryRidges(t.image(), t.map());
  EXPECT_EQ(t.at(40, 40), 0);
  EXPECT_EQ(t.at(60, 60), 0);
  EXPECT_EQ(t.at(61, 60), 0);
  EXPECT_EQ(t.at(80, 80), 1);
  EXPECT_EQ(t.at(100, 100), 1);
  EXPECT_EQ(t.at(101, 101), 1);
  EXPECT_EQ(t.at(9, 9), 0);
}

TEST(ExtractFillHoles, FillsASmallHoleOnly) {
  TestWork t;
  for (int y = 40; y < 46; ++y) {
    for (int x = 40; x < 46; ++x) t.at(x, y) = 1;
  }
  t.at(42, 42) = t.at(43, 42) = t.at(42, 43) = t.at(43, 43) = 0;  // 2 x 2 hole
  // A ring around a 12 x 12 hole: its boundary is far longer than 40.
  for (int y = 80; y < 94; ++y) {
    for (int x = 80; x < 94; ++x) t.at(x, y) = (x == 80 || x == 93 || y == 80 || y == 93) ? 1 : 0;
  }
  zv::FillSmallHoles(t.image());
  EXPECT_EQ(t.at(42, 42), 1);
  EXPECT_EQ(t.at(43, 43), 1);
  EXPECT_EQ(t.at(86, 86), 0);
}

TEST(ExtractFillHoles, RightwardsSearchStaysInItsRow) {
  // A thin ring at the right of its rows: from its right side nothing lies
  // further right in the row. Searching on into the next row would find the
  // ring's left side there and fill across the row end.
  TestWork t;
  for (int y = 100; y < 104; ++y) {
    for (int x = 200; x < 204; ++x) t.at(x, y) = (x == 200 || x == 203 || y == 100 || y == 103) ? 1 : 0;
  }
  zv::FillSmallHoles(t.image());
  EXPECT_EQ(t.at(201, 101), 1);
  EXPECT_EQ(t.at(202, 102), 1);
  EXPECT_EQ(CountSet(t), 16);
}

TEST(ExtractThin, ThickBarThinsToItsMiddleRowWithAForkAtTheRightEnd) {
  TestWork t;
  for (int y = 60; y < 63; ++y) {
    for (int x = 50; x < 74; ++x) t.at(x, y) = 1;
  }
  zv::ThinSkeleton(t.image());
  for (int x = 51; x < 73; ++x) {
    EXPECT_EQ(t.at(x, 61), 1) << x;
    EXPECT_EQ(t.at(x, 60), 0) << x;
    EXPECT_EQ(t.at(x, 62), 0) << x;
  }
  EXPECT_EQ(t.at(73, 60), 1);
  EXPECT_EQ(t.at(73, 62), 1);
  EXPECT_EQ(t.at(73, 61), 0);
}

// A ridge along row 101 with a raised junction pixel at (70, 100), and a
// spur of `length` pixels coming straight down onto it.
void RidgeWithSpur(TestWork& t, int length) {
  t.line(30, 101, 69, 101);
  t.line(71, 101, 110, 101);
  t.at(70, 100) = 1;
  t.line(70, 100 - length, 70, 99);
}

TEST(ExtractPrune, ShortSpursGoDownToTheirJunctionLongOnesStay) {
  struct Case {
    int length;
    bool removed;
  };
  for (const Case c : {Case{4, true}, Case{5, true}, Case{8, false}}) {
    TestWork t;
    RidgeWithSpur(t, c.length);
    zv::PruneSpurs(t.image());
    EXPECT_EQ(t.at(70, 99), c.removed ? 0 : 1) << c.length;
    EXPECT_EQ(t.at(70, 100 - c.length), c.removed ? 0 : 1) << c.length;
    EXPECT_EQ(t.at(70, 100), 1) << c.length;  // the junction stays
    EXPECT_EQ(t.at(50, 101), 1);
  }
}

TEST(ExtractPrune, SpurMeetingAStraightRidgeSquareOnStays) {
  // The last spur pixel touches three ridge pixels: a crossing, not a fork.
  TestWork t;
  t.line(30, 100, 110, 100);
  t.line(70, 95, 70, 99);
  zv::PruneSpurs(t.image());
  EXPECT_EQ(t.at(70, 95), 1);
}

TEST(ExtractPrune, ShortPiecesAndLonePixelsVanish) {
  TestWork t;
  t.line(30, 150, 34, 150);  // 5 pixels
  t.at(60, 150) = 1;
  t.line(30, 200, 39, 200);  // 10 pixels: stays
  zv::PruneSpurs(t.image());
  EXPECT_EQ(t.at(30, 150), 0);
  EXPECT_EQ(t.at(34, 150), 0);
  EXPECT_EQ(t.at(60, 150), 0);
  EXPECT_EQ(t.at(30, 200), 1);
  EXPECT_EQ(t.at(39, 200), 1);
}

TEST(ExtractSkeletonWalk, ClassifiesNeighbourhoods) {
  struct Case {
    std::vector<Point> neighbours;
    int kind;
  };
  const std::vector<Case> cases = {
      {{}, zv::kIsolatedPixel},
      {{P(1, 0)}, zv::kEndingPixel},
      {{P(1, 0), P(-1, 0)}, zv::kRidgePixel},
      {{P(0, -1), P(-1, 1), P(1, 1)}, zv::kBifurcationPixel},
      {{P(0, -1), P(1, -1), P(0, 1)}, zv::kRidgePixel},  // N and NE touch
      {{P(0, -1), P(0, 1), P(-1, 0), P(1, 0)}, zv::kComplexPixel},
  };
  for (const Case& c : cases) {
    TestWork t;
    t.at(50, 50) = 1;
    for (Point n : c.neighbours) t.at(50 + n.x, 50 + n.y) = 3;  // marked pixels count as set
    EXPECT_EQ(zv::ClassifySkeletonPixel(t.image(), 50, 50), c.kind) << c.neighbours.size();
  }
}

TEST(ExtractSkeletonWalk, StepsAlongRidgesAndStopsAtBranches) {
  TestWork t;
  const auto image = t.image();
  EXPECT_EQ(zv::NextRidgePixel(image, P(5, 5), P(5, 5)).count, 0);

  t.line(20, 20, 30, 20);
  zv::RidgeStep s = zv::NextRidgePixel(image, P(25, 20), P(24, 20));
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.next, P(26, 20));
  EXPECT_EQ(zv::NextRidgePixel(image, P(30, 20), P(29, 20)).count, 0);
  EXPECT_EQ(zv::NextRidgePixel(image, P(30, 20), P(29, 20)).next, P(30, 20));

  // A staircase step: the corner pixel beside the previous one is skipped.
  t.at(31, 21) = 1;
  t.at(31, 20) = 1;
  s = zv::NextRidgePixel(image, P(30, 20), P(29, 20));
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.next, P(31, 20));

  // A true fork.
  TestWork f;
  f.line(40, 40, 50, 40);
  f.line(51, 39, 55, 35);
  f.line(51, 41, 55, 45);
  s = zv::NextRidgePixel(f.image(), P(50, 40), P(49, 40));
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.next, P(50, 40));
  EXPECT_EQ(zv::FirstRidgeNeighbour(f.image(), P(50, 40)), P(51, 39));
  EXPECT_EQ(zv::FirstRidgeNeighbour(f.image(), P(50, 40), P(51, 39)), P(49, 40));
  EXPECT_EQ(zv::FirstRidgeNeighbour(f.image(), P(50, 40), P(51, 39), P(49, 40)), P(51, 41));
  EXPECT_EQ(zv::FirstRidgeNeighbour(f.image(), P(10, 10)), P(10, 10));
}

}  // namespace
