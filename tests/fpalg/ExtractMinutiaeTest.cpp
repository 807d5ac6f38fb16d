// Minutiae on hand-drawn skeletons, and record packing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ExtractTestCanvas.h"
#include "Minutiae.h"
#include "RecordPacking.h"
#include "fpalg/Record.h"

namespace {

using fptest::TestWork;
using zv::Minutia;

struct Traced {
  int quality = 0;
  std::vector<Minutia> minutiae;
};

Traced Trace(TestWork& t) {
  Minutia out[zv::kMaxKeptMinutiae];
  const int r = zv::TraceMinutiae(t.image(), t.map(), out);
  return Traced{r >> 8, std::vector<Minutia>(out, out + (r & 0xFF))};
}

bool Has(const Traced& r, int x2, int y2, int type) {
  for (const Minutia& m : r.minutiae) {
    if (m.x == x2 && m.y == y2 && m.type == type) return true;
  }
  return false;
}

int CircularDifference(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

TEST(ExtractMinutiae, StraightRidgeHasTwoOpposedEndings) {
  TestWork t;
  t.fillInnerBlocks(1);
  t.line(60, 100, 99, 100);
  const Traced r = Trace(t);
  EXPECT_EQ(r.quality, 100);
  ASSERT_EQ(r.minutiae.size(), 2u);
  EXPECT_TRUE(Has(r, 30, 50, zv::kRidgeEnding));
  EXPECT_TRUE(Has(r, 49, 50, zv::kRidgeEnding));
  EXPECT_EQ(r.minutiae[0].direction, 0);  // from the left end into the ridge
  EXPECT_EQ(CircularDifference(r.minutiae[0].direction, r.minutiae[1].direction), 180);
}

TEST(ExtractMinutiae, NothingOutsideTheForegroundOrOnNoSkeleton) {
  TestWork t;
  t.fillInnerBlocks(1);
  EXPECT_EQ(zv::TraceMinutiae(t.image(), t.map(), nullptr), 0);
}

TEST(ExtractMinutiae, EndingRunningIntoAJunctionWithinNinePointsIsRejected) {
  // A closed ring with a spur. Its ending reaches the junction after 5
  // points: nothing survives. With a longer spur the ending stands; the
  // square-on junction is no fork (its branch tips make a wide triangle).
  for (int spur : {5, 20}) {
    TestWork t;
    t.fillInnerBlocks(1);
    t.line(60, 100, 120, 100);
    t.line(120, 100, 120, 160);
    t.line(120, 160, 60, 160);
    t.line(60, 160, 60, 100);
    t.line(90, 100 - spur, 90, 99);
    const Traced r = Trace(t);
    if (spur == 5) {
      EXPECT_EQ(r.quality, 0);
      EXPECT_TRUE(r.minutiae.empty());
    } else {
      EXPECT_EQ(r.quality, 50);
      ASSERT_EQ(r.minutiae.size(), 1u);
      EXPECT_TRUE(Has(r, 45, 40, zv::kRidgeEnding));
    }
  }
}

TEST(ExtractMinutiae, EndingsFacingAcrossASmallGapAreDropped) {
  TestWork t;
  t.fillInnerBlocks(1);
  t.line(40, 100, 70, 100);
  t.line(75, 100, 105, 100);  // the inner endings are 5 apart (d2 = 25)
  const Traced r = Trace(t);
  EXPECT_EQ(r.quality, 50);
  ASSERT_EQ(r.minutiae.size(), 2u);
  EXPECT_TRUE(Has(r, 20, 50, zv::kRidgeEnding));
  EXPECT_TRUE(Has(r, 52, 50, zv::kRidgeEnding));
}

TEST(ExtractMinutiae, EndingNextToAForkLosesOnlyItself) {
  TestWork t;
  t.fillInnerBlocks(1);
  // A fork at (70, 100): stem from the left, branches 8 apart that spread
  // out further on.
  t.line(40, 100, 70, 100);
  t.line(71, 99, 74, 96);
  t.line(75, 96, 84, 96);
  t.line(85, 95, 105, 75);
  t.line(71, 101, 74, 104);
  t.line(75, 104, 84, 104);
  t.line(85, 105, 105, 125);
  // A ridge ending 6 pixels below the fork (d2 = 36), running down-left.
  t.line(70, 106, 45, 131);
  const Traced r = Trace(t);
  EXPECT_TRUE(Has(r, 35, 50, zv::kBifurcation));
  EXPECT_FALSE(Has(r, 35, 53, zv::kRidgeEnding));
}

TEST(ExtractMinutiae, KeepsThe27MostIsolatedInScanOrder) {
  // 20 ridges of 24 pixels, 4 across and 5 down, 15 pixels apart end to end
  // and 20 apart side by side: 40 endings. The 10 at the outer ends are the
  // most isolated (nearest 20 pixels away, the others 15).
  TestWork t;
  t.fillInnerBlocks(1);
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 4; ++col) t.line(30 + 39 * col, 60 + 20 * row, 53 + 39 * col, 60 + 20 * row);
  }
  const Traced r = Trace(t);
  EXPECT_EQ(r.quality, 100);
  ASSERT_EQ(r.minutiae.size(), 27u);
  for (int row = 0; row < 5; ++row) {
    EXPECT_TRUE(Has(r, 15, (60 + 20 * row) / 2, zv::kRidgeEnding)) << row;
    EXPECT_TRUE(Has(r, 85, (60 + 20 * row) / 2, zv::kRidgeEnding)) << row;
  }
  for (size_t i = 1; i < r.minutiae.size(); ++i) {
    const bool inOrder = r.minutiae[i - 1].y < r.minutiae[i].y ||
                         (r.minutiae[i - 1].y == r.minutiae[i].y && r.minutiae[i - 1].x < r.minutiae[i].x);
    EXPECT_TRUE(inOrder) << i;
  }
}

TEST(ExtractMinutiae, IsolationIsTheRingOfTheNearestNeighbourForksOneAhead) {
  using zv::Point;
  struct Case {
    const char* name;
    std::vector<Point> others;
    int ending, fork;
  };
  const Point at{100, 100};
  const std::vector<Case> cases = {
      {"alone", {}, 7, 7},
      {"only itself", {at}, 7, 7},
      {"3 pixels away", {Point{103, 100}}, 0, 1},
      {"15 pixels away", {Point{109, 112}}, 3, 4},
      {"nearest counts", {Point{130, 100}, Point{100, 109}}, 2, 3},
      {"27 pixels away", {Point{127, 100}}, 6, 7},
      {"28 pixels away", {Point{128, 100}}, 7, 7},
  };
  for (const Case& c : cases) {
    std::vector<Point> all = c.others;
    all.push_back(at);
    const int n = static_cast<int>(all.size());
    EXPECT_EQ(zv::IsolationScore(all.data(), n, at, false), c.ending) << c.name;
    EXPECT_EQ(zv::IsolationScore(all.data(), n, at, true), c.fork) << c.name;
  }
}

TEST(ExtractMinutiae, RingRoughnessCountsTheTurnOfTheFlow) {
  TestWork t;
  t.fillInnerBlocks(3);
  EXPECT_EQ(zv::RingRoughness(t.map(), 50, 60), 0);
  t.block(12, 14) = 7;  // one ring block differs by 4 codes: 4 in, 4 out
  EXPECT_EQ(zv::RingRoughness(t.map(), 50, 64), 8);
  t.block(14, 16) = 0;  // background on the ring
  EXPECT_EQ(zv::RingRoughness(t.map(), 50, 64), 0);
  EXPECT_EQ(zv::RingRoughness(t.map(), 6, 60), 0);  // too near the edge
}

TEST(ExtractRecordPacking, CoreDistanceCountsOnlyReliablePoints) {
  const zv::SingularPoint weak[1] = {{50, 60, 5, 7}};
  EXPECT_EQ(zv::CoreDistance(weak, 1, 100, 120), 255);
  EXPECT_EQ(zv::CoreDistance(weak, 0, 100, 120), 255);
  const zv::SingularPoint points[2] = {{50, 60, 5, 7}, {53, 64, 5, 8}};
  EXPECT_EQ(zv::CoreDistance(points, 2, 100, 120), 5);  // (3, 4) from (50, 60)
}

TEST(ExtractRecordPacking, PointWithoutDirectionIsStoredAsUnreliable) {
  uint8_t entry[3] = {};
  zv::PackSingularEntry(zv::SingularPoint{50, 60, 0, 0}, entry);
  EXPECT_EQ(entry[0], 50);
  EXPECT_EQ(entry[1], 60);
  EXPECT_EQ(entry[2], 0);  // not 0xFF, which reads as reliability 15
  EXPECT_EQ(zv::UnpackSingularPoint(entry).reliability, 0);
  zv::PackSingularEntry(zv::SingularPoint{50, 60, 16, 15}, entry);
  EXPECT_EQ(entry[2], 0xFF);
  zv::PackSingularEntry(zv::SingularPoint{50, 60, 3, 9}, entry);
  EXPECT_EQ(entry[2], 9 * 16 + 2);
}

TEST(ExtractRecordPacking, WritesAValidRecord) {
  TestWork t;
  t.fillInnerBlocks(1);
  t.line(60, 100, 99, 100);
  t.histogram = {0, 10, 80, 10, 0, 0, 0};
  t.work.foregroundCentreX = 108;
  t.work.foregroundCentreY = 144;
  uint8_t record[128];
  std::fill(record, record + 128, 0xAA);
  const int r = zv::PackTzRecord(t.work, record, zv::PatternClass{3, 2});
  EXPECT_EQ(r, 100 * 256 + 2);
  EXPECT_EQ(record[0], 5);
  EXPECT_EQ(record[1], 2);
  EXPECT_EQ(record[2], 100);
  EXPECT_TRUE(zv::CheckTzRecordSum(record));
  EXPECT_EQ(record[4], 0);  // no singular point on a flat field
  EXPECT_EQ(record[10], 255);
  EXPECT_EQ(record[13], 80);
  EXPECT_EQ(record[18], 3 * 16 + 2);
  EXPECT_EQ(record[19], 0);
  const zv::MinutiaWordFields m = zv::UnpackMinutiaWord(zv::ReadMinutiaWord(record, 0));
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 50);
  EXPECT_EQ(m.qualityStep, 7);  // 100 x 15 / 100 = 15, halved
  EXPECT_EQ(m.typeBit, 0);
  EXPECT_EQ(m.direction, 0);
  EXPECT_EQ(record[28], 0);  // slot 2 unused

  TestWork empty;
  empty.fillInnerBlocks(1);
  EXPECT_EQ(zv::PackTzRecord(empty.work, record, zv::PatternClass{}), 0);
  EXPECT_EQ(record[0], 0);
}

}  // namespace
