/*
 * Tests for the minutia-set layer. Records packed from synthetic prints are read by the quick and
 * detailed loaders, and damaged or out-of-range records must be refused by both. The geometry
 * helpers (pair relations, angle differences, row index, bounding box and cell grids) are checked
 * against worked values. Every byte edit is followed by Reseal, so the only damage a loader meets
 * is the one the case intends.
 */
#include <gtest/gtest.h>

#include <random>

#include "MinutiaSet.h"
#include "Record.h"
#include "SyntheticPrints.h"

namespace {

using fptest::PackRecord;
using fptest::Print;
using fptest::Record;

// Minutia i has x cycling 10..90 in steps of 10, y = 5 + 5i, direction 37i mod 360, type
// alternating 1 and 2, and last field i % 9, which the loader test reads back as roughness. For
// example, i = 1 gives (20, 10), direction 37, type 2.
Print LinePrint(int count) {
  Print p;
  for (int i = 0; i < count; ++i) p.minutiae.push_back({10 + (i % 9) * 10, 5 + i * 5, (i * 37) % 360, 1 + i % 2, i % 9});
  p.singular.push_back({50, 60, 10, 5});
  p.singular.push_back({30, 90, 8, 12});
  return p;
}

// Recomputes the checksum after an edit, so the loaders reach the field check under test instead
// of refusing on the sum.
void Reseal(Record& r) { zv::WriteTzRecordSum(r.data()); }

TEST(MinutiaSet, LoadersDecodeEveryField) {
  Print p = LinePrint(3);
  p.quality = 73;
  p.coreDistance = 17;
  p.histogram = {1, 2, 3, 4, 5, 6, 7};
  const Record r = PackRecord(p);
  zv::MinutiaSet quick, detailed;
  ASSERT_TRUE(zv::LoadQuickSet(r.data(), quick));
  ASSERT_TRUE(zv::LoadDetailedSet(r.data(), detailed, 27));
  EXPECT_EQ(quick.count, 3);
  EXPECT_EQ(quick.quality, 73);
  // Width and height are not in the print; the loader sets them. The refusal test shows
  // coordinates must stay below 140 and 180.
  EXPECT_EQ(quick.width, 140);
  EXPECT_EQ(quick.height, 180);
  EXPECT_EQ(quick.singularCount, 2);
  EXPECT_EQ(quick.singular[1].x, 30);
  EXPECT_EQ(quick.singular[1].directionCode, 12);
  EXPECT_EQ(quick.singular[1].reliability, 8);
  EXPECT_EQ(quick.coreDistance, 17);
  EXPECT_EQ(quick.periodHistogram[6], 7);
  EXPECT_EQ(quick.minutiae[1].x, 20);
  EXPECT_EQ(quick.minutiae[1].y, 10);
  EXPECT_EQ(quick.minutiae[1].direction, 37);
  EXPECT_EQ(quick.minutiae[1].type, 2);
  EXPECT_EQ(quick.minutiae[1].roughness, 0);  // 1 halved, doubled
  EXPECT_EQ(quick.minutiae[2].roughness, 2);
  // The quality level is derived from the record quality, here 73 * 15 / 100 = 10, then rounded
  // down to even, which keeps it 10.
  EXPECT_EQ(quick.minutiae[2].qualityLevel, 73 * 15 / 100 / 2 * 2);
  EXPECT_EQ(detailed.minutiae[2].qualityLevel, 0) << "only the quick loader reads quality levels";
  // The set keeps a pointer to the record buffer it was loaded from.
  EXPECT_EQ(quick.source, r.data());
}

TEST(MinutiaSet, RefusedRecords) {
  const Record good = PackRecord(LinePrint(5));
  struct Case {
    const char* what;
    void (*damage)(Record&);
  };
  // The offsets used are tag 0, minutia count 1, quality 2, checksum 3, and the first minutia word
  // from byte 20. The direction case sets bit 0 of byte 22 (direction bit 8, worth 256) and puts
  // 104 in byte 23, giving 360. The checksum case alone is not resealed.
  const Case cases[] = {
      {"tag 4", [](Record& r) { r[0] = 4; Reseal(r); }},
      {"checksum off by one", [](Record& r) { r[3] = static_cast<uint8_t>(r[3] + 1); }},
      {"quality 101", [](Record& r) { r[2] = 101; Reseal(r); }},
      {"minutia x 140", [](Record& r) { r[20] = 140; Reseal(r); }},
      {"minutia y 180", [](Record& r) { r[21] = 180; Reseal(r); }},
      {"direction 360", [](Record& r) { r[22] = (r[22] & 0xFE) | 1; r[23] = 360 - 256; Reseal(r); }},
  };
  for (const Case& c : cases) {
    Record r = good;
    c.damage(r);
    zv::MinutiaSet set;
    EXPECT_FALSE(zv::LoadQuickSet(r.data(), set)) << c.what;
    EXPECT_FALSE(zv::LoadDetailedSet(r.data(), set, 27)) << c.what;
  }
  // Coordinates up to the edge of the space still load.
  Record edge = good;
  // 139 and 179 are the largest coordinates accepted.
  edge[20] = 139;
  edge[21] = 179;
  Reseal(edge);
  zv::MinutiaSet set;
  EXPECT_TRUE(zv::LoadQuickSet(edge.data(), set));
}

TEST(MinutiaSet, MinutiaLimitOfTheDetailedLoader) {
  Record r = PackRecord(LinePrint(27));
  // The count byte claims 28 while the record holds 27 words, which from byte 20 fill it through
  // byte 127. The detailed loader with limit 27 loads 27; with limit 28 it refuses, and so does
  // the quick loader.
  r[1] = 28;
  Reseal(r);
  zv::MinutiaSet set;
  ASSERT_TRUE(zv::LoadDetailedSet(r.data(), set, 27));
  EXPECT_EQ(set.count, 27);
  EXPECT_FALSE(zv::LoadDetailedSet(r.data(), set, 28));
  EXPECT_FALSE(zv::LoadQuickSet(r.data(), set));
}

TEST(MinutiaSet, SingularPointsStopAtTheFirstEmptyEntry) {
  Record r = PackRecord(LinePrint(4));
  // Zeroing byte 4 empties the first singular entry, so loading stops before the second entry (x
  // 30) is read, and its slot stays zero.
  r[4] = 0;
  Reseal(r);
  zv::MinutiaSet set;
  ASSERT_TRUE(zv::LoadQuickSet(r.data(), set));
  EXPECT_EQ(set.singularCount, 0);
  EXPECT_EQ(set.singular[1].x, 0);
}

// Sets only position and direction; every other field keeps its default.
zv::SetMinutia At(int x, int y, int direction) {
  zv::SetMinutia m;
  m.x = static_cast<int16_t>(x);
  m.y = static_cast<int16_t>(y);
  m.direction = static_cast<int16_t>(direction);
  return m;
}

TEST(MinutiaSet, PairRelationReach) {
  zv::PairRelation r;
  // The reach is inclusive: 65 apart relates, 66 does not.
  EXPECT_TRUE(zv::ComputePairRelation(At(0, 0, 0), At(65, 0, 0), r, 65));
  EXPECT_EQ(r.distance, 65);
  EXPECT_FALSE(zv::ComputePairRelation(At(0, 0, 0), At(66, 0, 0), r, 65));
  // The integer distance of (47, 47) is 66, since 47² + 47² = 4418.
  EXPECT_FALSE(zv::ComputePairRelation(At(0, 0, 0), At(47, 47, 0), r, 65)) << "66 along the diagonal";
  EXPECT_TRUE(zv::ComputePairRelation(At(5, 5, 0), At(5, 5, 0), r, 65));
  EXPECT_EQ(r.distance, 0) << "same place: no relation in the tables";
}

TEST(MinutiaSet, PairRelationAnglesAreRotationInvariant) {
  zv::PairRelation r;
  // Second minutia straight below the first (line at 90 degrees).
  ASSERT_TRUE(zv::ComputePairRelation(At(10, 10, 100), At(10, 30, 300), r, 65));
  EXPECT_EQ(r.distance, 20);
  EXPECT_EQ(r.angleOne, 10);   // 100 - 90
  EXPECT_EQ(r.angleTwo, 30);   // 300 - 270
  // A horizontal pair puts the line at 0 degrees and its reverse at 180, so both angles are taken
  // against those.
  ASSERT_TRUE(zv::ComputePairRelation(At(10, 10, 10), At(30, 10, 350), r, 65));
  EXPECT_EQ(r.angleOne, 10);   // 10 - 0
  EXPECT_EQ(r.angleTwo, 170);  // 350 - 180
}

TEST(MinutiaSet, AngleDiffCases) {
  EXPECT_EQ(zv::AngleDiff(350, 10), 20);
  EXPECT_EQ(zv::AngleDiff(10, 350), 20);
  EXPECT_EQ(zv::AngleDiff(0, 180), 180);
  // -3 wraps to 357, so the difference is 0.
  EXPECT_EQ(zv::AngleDiff(-3, 357), 0);
  EXPECT_TRUE(zv::AngleWithin(0, 55, 55));
  // The bound is inclusive.
  EXPECT_FALSE(zv::AngleWithin(0, 56, 55));
}

// Each table row v holds the index of the first minutia with y >= v, so the minutiae must be
// sorted by y. Rows 4..7 point at index 2 (y 7). Rows past the last y (10) hold 27.
TEST(MinutiaSet, RowIndexPointsAtTheFirstMinutiaAtOrBelow) {
  const zv::SetMinutia m[] = {At(0, 3, 0), At(0, 3, 0), At(0, 7, 0), At(0, 10, 0)};
  uint8_t table[20];
  zv::BuildRowIndex(table, 20, m, 4);
  const uint8_t expected[20] = {0, 0, 0, 0, 2, 2, 2, 2, 3, 3, 3, 27, 27, 27, 27, 27, 27, 27, 27, 27};
  for (int v = 0; v < 20; ++v) EXPECT_EQ(table[v], expected[v]) << v;
}

zv::MinutiaSet SetOf(std::initializer_list<zv::SetMinutia> minutiae) {
  zv::MinutiaSet s;
  // Fills slots in order and counts them; coordinates are taken as given.
  for (const auto& m : minutiae) s.minutiae[s.count++] = m;
  return s;
}

TEST(MinutiaSet, BoxAndGrids) {
  const zv::MinutiaSet a = SetOf({At(2, 10, 0), At(30, 20, 0)});
  // The box is the minutia extent widened by 4 and clamped to the space. Here x 2..30 becomes
  // 0..34 (with -2 clamped to 0), and y 10..20 becomes 6..24.
  const auto box = zv::MinutiaBox(a);
  EXPECT_EQ(box.xLow, 0);
  EXPECT_EQ(box.xHigh, 34);
  EXPECT_EQ(box.yLow, 6);
  EXPECT_EQ(box.yHigh, 24);
  zv::CellGrid grid;
  zv::FillBoxGrid(a, grid);
  // The checks fit 4-by-4 cells indexed (row, column): cell (6, 8) covers y 24..27 and x 32..35,
  // which holds the box corner (34, 24), while column 9 starts at x 36.
  EXPECT_EQ(grid.at(1, 0), 1);
  EXPECT_EQ(grid.at(6, 8), 1);
  EXPECT_EQ(grid.at(6, 9), 0);
  EXPECT_EQ(grid.at(0, 0), 0);

  const zv::MinutiaSet b = SetOf({At(136, 176, 0), At(26, 22, 0)});
  const auto boxB = zv::MinutiaBox(b);
  // 136 + 4 and 176 + 4 are clamped to 139 and 179.
  EXPECT_EQ(boxB.xHigh, 139);
  EXPECT_EQ(boxB.yHigh, 179);
  // Cells inside only a's box hold 1, only b's box 2, and both 3. Cell (44, 34) is b's far corner,
  // (136..139, 176..179).
  zv::BuildOverlapGrid(a, b, grid);
  EXPECT_EQ(grid.at(1, 0), 1);
  EXPECT_EQ(grid.at(6, 8), 3);
  EXPECT_EQ(grid.at(44, 34), 2);

  zv::CellGrid empty;
  // An empty set marks no cell.
  zv::FillBoxGrid(zv::MinutiaSet{}, empty);
  for (uint8_t cell : empty.cells) ASSERT_EQ(cell, 0);
}

}  // namespace
