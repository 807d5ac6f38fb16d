#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "DetailedMatcher.h"
#include "PairGeometry.h"
#include "QuickMatcher.h"
#include "Record.h"
#include "SyntheticPrints.h"

namespace {

using fptest::PackRecord;
using fptest::Print;
using fptest::Record;

Print Finger(uint32_t seed, int minutiae = 22) {
  std::mt19937 rng(seed);
  return fptest::RandomFinger(rng, minutiae, true);
}

TEST(Matchers, IdenticalRecordsScore100) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const Record r = PackRecord(Finger(seed, 12 + seed % 15));
    EXPECT_EQ(zv::ScoreQuick(r.data(), r.data()), 100) << seed;
    EXPECT_EQ(zv::ScoreDetailed(r.data(), r.data(), 55, 28), 100) << seed;
  }
}

TEST(Matchers, RefusedRecordsScoreZero) {
  const Record good = PackRecord(Finger(3));
  Record bad = good;
  bad[3] ^= 1;
  EXPECT_EQ(zv::ScoreQuick(good.data(), bad.data()), 0);
  EXPECT_EQ(zv::ScoreQuick(bad.data(), good.data()), 0);
  EXPECT_EQ(zv::ScoreDetailed(good.data(), bad.data(), 55, 28), 0);
  EXPECT_EQ(zv::ScoreDetailed(bad.data(), good.data(), 55, 28), 0);
}

TEST(QuickMatcher, NeedsAReliableFirstSingularPointOnBothSides) {
  Print p = Finger(4);
  const Record reliable = PackRecord(p);
  p.singular[0].reliability = 7;
  const Record weak = PackRecord(p);
  p.singular.clear();
  const Record none = PackRecord(p);
  EXPECT_EQ(zv::ScoreQuick(weak.data(), weak.data()), zv::kNoSingularPoint);
  EXPECT_EQ(zv::ScoreQuick(none.data(), none.data()), zv::kNoSingularPoint);
  EXPECT_EQ(zv::ScoreQuick(reliable.data(), none.data()), zv::kNoSingularPoint);
  EXPECT_EQ(zv::ScoreDetailed(none.data(), none.data(), 55, 28), 100) << "the detailed scorer needs none";
}

TEST(QuickMatcher, SingularDirectionsOfTheCodes) {
  const int expected[] = {-23, 0, 22, 45, 67, 90, 112, 135, 157, 180, 202, 225, 247, 270, 292, 315, 337};
  for (int code = 0; code <= 16; ++code) EXPECT_EQ(zv::SingularDirection(code), expected[code]) << code;
}

TEST(QuickMatcher, ExpectedDivisorCases) {
  EXPECT_EQ(zv::ExpectedDivisor(2, 40, 17), 17);
  EXPECT_EQ(zv::ExpectedDivisor(3, 32, 17), 29);
  EXPECT_EQ(zv::ExpectedDivisor(21, 30, 17), 10);
  EXPECT_EQ(zv::ExpectedDivisor(21, 2, 17), 1);
  EXPECT_EQ(zv::ExpectedDivisor(5, 0, 17), 1);
}

TEST(QuickMatcher, DedupeKeepsTheBetterOfPairsSharingAMinutia) {
  const struct {
    zv::CandidatePair in[3];
    int n;
    zv::CandidatePair out[3];
    int kept;
  } cases[] = {
      {{{1, 5, 80}, {2, 5, 75}}, 2, {{1, 5, 80}}, 1},
      {{{1, 5, 75}, {2, 5, 80}}, 2, {{2, 5, 80}}, 1},
      {{{1, 5, 80}, {2, 5, 80}}, 2, {{1, 5, 80}}, 1},
      {{{1, 5, 80}, {1, 6, 90}, {3, 7, 70}}, 3, {{1, 6, 90}, {3, 7, 70}}, 2},
      // The winner's new content is what later pairs are compared with.
      {{{1, 5, 70}, {2, 5, 90}, {2, 8, 95}}, 3, {{2, 8, 95}}, 1},
  };
  for (const auto& c : cases) {
    zv::PairList list;
    for (int k = 0; k < c.n; ++k) list.append(c.in[k].a, c.in[k].b, c.in[k].score);
    zv::DedupePairs(list);
    ASSERT_EQ(list.count, c.kept);
    for (int k = 0; k < c.kept; ++k) {
      EXPECT_EQ(list.pairs[k].a, c.out[k].a);
      EXPECT_EQ(list.pairs[k].b, c.out[k].b);
      EXPECT_EQ(list.pairs[k].score, c.out[k].score);
    }
  }
}

zv::MinutiaSet WithPoint(std::initializer_list<std::array<int, 3>> minutiae) {
  zv::MinutiaSet s;
  for (const auto& m : minutiae) {
    zv::SetMinutia& out = s.minutiae[s.count++];
    out.x = static_cast<int16_t>(m[0]);
    out.y = static_cast<int16_t>(m[1]);
    out.direction = static_cast<int16_t>(m[2]);
    out.type = 1;
  }
  s.singular[0] = {50, 50, 1, 10};
  s.singularCount = 1;
  return s;
}

TEST(QuickMatcher, SingularPointSimilarityAndChoice) {
  const struct {
    int codeA, codeB, similarity;
  } cases[] = {{1, 10, 1}, {1, 9, 0}, {16, 1, 7}, {5, 5, 8}, {12, 2, 2}, {3, 11, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(zv::SingularSimilarity(c.codeA, c.codeB), c.similarity) << c.codeA << " vs " << c.codeB;
  }

  // B's better-matching second point is unreliable and its first point is
  // strong: 0 + 8 + 4 x 1 < 15 + 0 + 0 takes the other diagonal, which on A
  // is the point A does not have.
  zv::MinutiaSet a, b;
  a.singular[0] = {50, 60, 8, 8};
  a.singularCount = 1;
  b.singular[0] = {1, 1, 16, 15};
  b.singular[1] = {50, 60, 1, 0};
  b.singularCount = 2;
  const zv::SingularChoice choice = zv::ChooseSingularPair(a, b);
  EXPECT_EQ(choice.a, 1);
  EXPECT_EQ(choice.b, 0);
  b.singular[1].reliability = 4;  // 4 + 8 + 4 = 16 is not smaller than 15
  EXPECT_EQ(zv::ChooseSingularPair(a, b).a, 0);
  EXPECT_EQ(zv::ChooseSingularPair(a, b).b, 1);
}

// A's box (and B's, the same set) covers cells 1..10 in both directions:
// 100 cells. The mask holds the cells of A whose centres the inverse
// transform carries into B's box.
TEST(QuickMatcher, OverlapOfTheBoxesUnderATransform) {
  zv::MinutiaSet a = WithPoint({{10, 10, 0}, {38, 10, 0}, {38, 20, 0}, {38, 30, 0}, {38, 38, 0}});
  zv::CellGrid gridA;
  zv::FillBoxGrid(a, gridA);
  const struct {
    int rotation, xShift, yShift, percent, expected;
  } cases[] = {
      {0, 0, 0, 100, 5},
      {0, 32, 0, 20, 4},   // columns 9 and 10
      {0, 36, 12, 7, 0},   // column 10, rows 4..10
      {0, -40, 0, 0, 0},   // boxes side by side
      {90, 48, 0, 100, 5},
      {90, 20, 0, 30, 1},  // columns 1..3
  };
  for (const auto& c : cases) {
    zv::QuickTransform t;
    t.rotation = static_cast<int16_t>(c.rotation);
    t.xShift = static_cast<int16_t>(c.xShift);
    t.yShift = static_cast<int16_t>(c.yShift);
    zv::CellGrid mask;
    zv::EstimateOverlap(a, a, gridA, mask, t);
    EXPECT_EQ(t.overlapPercent, c.percent) << c.rotation << " " << c.xShift << "," << c.yShift;
    EXPECT_EQ(t.expectedMatches, c.expected) << c.rotation << " " << c.xShift << "," << c.yShift;
  }
}

// A minutia pairs with minutiae of the other print whose distance from the
// singular point differs by at most 10, and never below distance 1.
TEST(QuickMatcher, CandidateDistanceWindow) {
  const struct {
    int distanceB, distanceA;
    bool paired;
  } cases[] = {{12, 1, false}, {12, 2, true}, {12, 22, true}, {12, 23, false},
               {5, 0, false},  {5, 1, true},  {5, 15, true},  {5, 16, false}};
  for (const auto& c : cases) {
    const zv::MinutiaSet a = WithPoint({{50 + c.distanceA, 50, 90}});
    const zv::MinutiaSet b = WithPoint({{50 + c.distanceB, 50, 90}});
    zv::PolarTable fa, fb;
    zv::ComputePolarFeatures(a, a.singular[0], fa);
    zv::SortPolarFeatures(fa);
    zv::ComputePolarFeatures(b, b.singular[0], fb);
    zv::DistanceIndex index;
    zv::BuildDistanceIndex(fa, index);
    zv::PairList pairs;
    zv::FindCandidatePairs(a, fa, index, b, fb, pairs);
    EXPECT_EQ(pairs.count, c.paired ? 1 : 0) << c.distanceB << " vs " << c.distanceA;
  }
}

TEST(QuickMatcher, PolarFeaturesSortByDecreasingDistanceAndIndexThem) {
  const zv::MinutiaSet a = WithPoint({{52, 50, 0}, {70, 50, 0}, {50, 60, 0}});
  zv::PolarTable table;
  zv::ComputePolarFeatures(a, a.singular[0], table);
  EXPECT_EQ(table.features[2].distance, 10);
  EXPECT_EQ(table.features[2].minutiaAngle, 90);  // direction 0 against the line up to the point (270)
  zv::SortPolarFeatures(table);
  EXPECT_EQ(table.features[0].index, 1);
  EXPECT_EQ(table.features[1].index, 2);
  EXPECT_EQ(table.features[2].index, 0);
  zv::DistanceIndex index;
  zv::BuildDistanceIndex(table, index);
  EXPECT_EQ(index.entries[1], 27) << "below the smallest distance";
  EXPECT_EQ(index.entries[2], 2);
  EXPECT_EQ(index.entries[19], 1);
  EXPECT_EQ(index.entries[20], 0);
  EXPECT_EQ(index.entries[359], 0);
}

// Rotations 3 and 357 fall into the first and last bins, counted together;
// the pair at 180 degrees is left out of the transform.
TEST(QuickMatcher, TransformVotesRotationsAcrossZero) {
  const zv::MinutiaSet a = WithPoint({{40, 40, 3}, {60, 60, 357}, {80, 80, 180}});
  const zv::MinutiaSet b = WithPoint({{40, 40, 0}, {60, 60, 0}, {80, 80, 0}});
  zv::PairList pairs;
  for (uint8_t k = 0; k < 3; ++k) pairs.append(k, k, 90);
  zv::QuickTransform t;
  ASSERT_EQ(zv::EstimateTransform(a, b, pairs, t), 2);
  EXPECT_EQ(t.rotation, 0);  // (3 + -3) / 2
  EXPECT_LE(std::abs(t.xShift), 4);
  EXPECT_LE(std::abs(t.yShift), 4);
}

TEST(DetailedMatcher, RelationTableReachAndCompactOrder) {
  zv::MinutiaSet s;
  const int xs[] = {10, 75, 76, 30, 30};
  for (int x : xs) {
    zv::SetMinutia& m = s.minutiae[s.count++];
    m.x = static_cast<int16_t>(x);
    m.y = 20;
  }
  zv::RelationTable table;
  zv::BuildRelationTable(s, 65, table);
  EXPECT_EQ(table.entries[0][1].distance, 65);
  EXPECT_EQ(table.entries[0][2].distance, 0) << "66 is beyond the reach";
  EXPECT_EQ(table.entries[1][0].angleOne, table.entries[0][1].angleTwo);
  EXPECT_EQ(table.entries[3][4].distance, 0) << "same place";

  zv::CompactRelationRows rows;
  zv::BuildCompactRelationRows(s, 65, rows);
  ASSERT_EQ(rows.counts[0], 3);
  EXPECT_EQ(rows.rows[0][0].other, 1);
  EXPECT_EQ(rows.rows[0][1].other, 3);  // equal distances keep index order
  EXPECT_EQ(rows.rows[0][2].other, 4);
  EXPECT_EQ(rows.rows[0][3].distance, 0);
  zv::TrimCompactRelationRows(rows, s.count, 20);
  EXPECT_EQ(rows.counts[0], 2);
  EXPECT_EQ(rows.rows[0][0].other, 3);
}

zv::PairRelation Relation(int distance, int angleOne, int angleTwo) {
  zv::PairRelation r;
  r.distance = static_cast<uint8_t>(distance);
  r.angleOne = static_cast<int16_t>(angleOne);
  r.angleTwo = static_cast<int16_t>(angleTwo);
  return r;
}

int Votes(const std::vector<zv::PairRelation>& rowA, const std::vector<zv::PairRelation>& rowB) {
  uint8_t start[zv::kStartIndexSize];
  zv::BuildStartIndex(start, zv::kStartIndexSize, static_cast<int>(rowA.size()),
                      [&](int p) { return static_cast<int>(rowA[p].distance); });
  return zv::CountAgreeingRelations(rowA.data(), static_cast<int>(rowA.size()), rowB.data(),
                                    static_cast<int>(rowB.size()), start);
}

TEST(DetailedMatcher, RelationAgreement) {
  const struct {
    const char* what;
    zv::PairRelation a, b;
    int votes;
  } cases[] = {
      {"distances 30 and 32", Relation(30, 40, 90), Relation(32, 40, 90), 1},
      {"distances 30 and 33", Relation(30, 40, 90), Relation(33, 40, 90), 0},
      {"distances 32 and 30", Relation(32, 40, 90), Relation(30, 40, 90), 1},
      {"distances 33 and 30", Relation(33, 40, 90), Relation(30, 40, 90), 0},
      {"angles 355 and 3", Relation(30, 355, 90), Relation(30, 3, 90), 1},
      {"angles 20 and 31", Relation(30, 20, 90), Relation(30, 31, 90), 0},
      {"second angles 20 and 30", Relation(30, 40, 20), Relation(30, 40, 30), 1},
      {"angles 0 and 349 (plain difference)", Relation(30, 0, 90), Relation(30, 349, 90), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Votes({c.a}, {c.b}), c.votes) << c.what;

  // Each relation of B votes once at most, and B gives up after seven
  // relations without a single agreement.
  const std::vector<zv::PairRelation> rowA = {Relation(40, 0, 0), Relation(30, 0, 0)};
  const zv::PairRelation miss = Relation(30, 100, 100), hit = Relation(30, 0, 0);
  EXPECT_EQ(Votes(rowA, {hit, Relation(0, 0, 0), hit}), 2) << "empty entries are skipped";
  EXPECT_EQ(Votes(rowA, {miss, miss, miss, miss, miss, miss, hit, hit}), 2);
  EXPECT_EQ(Votes(rowA, {miss, miss, miss, miss, miss, miss, miss, hit}), 0);
}

struct ShapeCopy {
  int dx, dy, minutiae;
};

// Copies of one small shape (up to four minutiae whose directions lie 90
// degrees apart, so each pairs only with its own counterpart).
zv::MinutiaSet Copies(std::initializer_list<ShapeCopy> copies) {
  const int shape[4][3] = {{20, 20, 0}, {40, 25, 90}, {25, 45, 180}, {45, 50, 270}};
  zv::MinutiaSet s;
  for (const ShapeCopy& c : copies) {
    for (int k = 0; k < c.minutiae; ++k) {
      zv::SetMinutia& m = s.minutiae[s.count++];
      m.x = static_cast<int16_t>(shape[k][0] + c.dx);
      m.y = static_cast<int16_t>(shape[k][1] + c.dy);
      m.direction = static_cast<int16_t>(shape[k][2]);
      m.type = 1;
    }
  }
  return s;
}

// A holds two copies of B's shape, far apart, so both copies want the same
// minutiae of B. The better voted pair keeps the B minutia; on equal votes the
// earlier pair keeps it. The loser is set aside either way.
TEST(DetailedMatcher, PairsCompetingForOneMinutiaOfB) {
  using Triple = std::array<int, 3>;
  const struct {
    const char* what;
    zv::MinutiaSet a, b;
    std::vector<Triple> pairs, setAside;
  } cases[] = {
      {"the later, complete copy has more votes", Copies({{0, 0, 3}, {70, 100, 4}}), Copies({{0, 0, 4}}),
       {{3, 0, 3}, {4, 1, 3}, {5, 2, 3}, {6, 3, 3}}, {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}}},
      {"equal votes", Copies({{0, 0, 3}, {70, 100, 3}}), Copies({{0, 0, 3}}),
       {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}}, {{3, 0, 2}, {4, 1, 2}, {5, 2, 2}}},
  };
  for (const auto& c : cases) {
    zv::CompactRelationRows rows;
    zv::BuildCompactRelationRows(c.a, 65, rows);
    zv::RelationTable table;
    zv::BuildRelationTable(c.b, 65, table);
    zv::PairingResult result;
    zv::PairMinutiae(c.a, rows, c.b, table, 55, result);
    std::vector<Triple> pairs, setAside;
    for (int k = 0; k < result.count; ++k) pairs.push_back({result.pairs[k].a, result.pairs[k].b, result.pairs[k].votes});
    for (int k = 0; k < result.setAsideCount; ++k) {
      setAside.push_back({result.setAside[k].a, result.setAside[k].b, result.setAside[k].votes});
    }
    EXPECT_EQ(pairs, c.pairs) << c.what;
    EXPECT_EQ(setAside, c.setAside) << c.what;
  }

  // Minutiae of different types are never paired.
  const zv::MinutiaSet a = Copies({{0, 0, 3}});
  zv::MinutiaSet b = a;
  b.minutiae[0].type = 2;
  zv::CompactRelationRows rows;
  zv::BuildCompactRelationRows(a, 65, rows);
  zv::RelationTable table;
  zv::BuildRelationTable(b, 65, table);
  zv::PairingResult result;
  zv::PairMinutiae(a, rows, b, table, 55, result);
  ASSERT_EQ(result.count, 2);
  EXPECT_NE(result.pairs[0].b, 0);
  EXPECT_NE(result.pairs[1].b, 0);
}

// Three minutiae pair with 2 votes each (weight 88 x 2 under the identity);
// a fourth far from them has no relations, so it is never paired and only
// the second scoring step meets it: 88 alone, 44 when its types differ.
// Score = (sum / 20) x weights / minutiae inside.
TEST(DetailedMatcher, UnpairedMinutiaCountsWithHalfWeightAcrossTypes) {
  const struct {
    int typeInB, score;
  } cases[] = {{1, (3 * 176 + 88) / 20 * 4 / 4}, {2, (3 * 176 + 44) / 20 * 4 / 4}};
  for (const auto& c : cases) {
    zv::MinutiaSet a = Copies({{0, 0, 3}});
    zv::SetMinutia& far = a.minutiae[a.count++];
    far.x = 100;
    far.y = 110;
    far.direction = 45;
    far.type = 1;
    zv::MinutiaSet b = a;
    b.minutiae[3].type = static_cast<uint8_t>(c.typeInB);
    zv::CompactRelationRows rows;
    zv::BuildCompactRelationRows(a, 65, rows);
    EXPECT_EQ(zv::ScoreDetailedSets(a, rows, b, 55), c.score) << c.typeInB;
  }
}

TEST(DetailedMatcher, FewerThanTwoAgreeingPairsScoreZero) {
  Print p;
  p.minutiae = {{30, 30, 10, 1, 2}, {50, 40, 100, 1, 2}};
  const Record r = PackRecord(p);
  EXPECT_EQ(zv::ScoreDetailed(r.data(), r.data(), 55, 28), 0);
}

// A rotation of the whole print leaves every relation as it was, so only the
// direction tolerance keeps the minutiae apart.
TEST(DetailedMatcher, DirectionToleranceGatesPairing) {
  std::mt19937 rng(5);
  Print finger = fptest::RandomFinger(rng, 14, false);
  for (auto& m : finger.minutiae) {
    m.x = 54 + (m.x - 54) / 3;
    m.y = 72 + (m.y - 72) / 3;
  }
  const Print turned = fptest::Impression(finger, rng, {56, 0, 0, 0, 0, 0});
  const Record a = PackRecord(finger);
  const Record b = PackRecord(turned);
  EXPECT_EQ(zv::ScoreDetailed(a.data(), b.data(), 55, 28), 0);
  EXPECT_GT(zv::ScoreDetailed(a.data(), b.data(), 62, 28), 50);
}

// A lattice of alike minutiae makes most minutiae displace a candidate and
// lose a conflict: far more set-aside pairs than the list holds.
TEST(DetailedMatcher, SetAsideListIsCapped) {
  zv::MinutiaSet lattice;
  for (int k = 0; k < 27; ++k) {
    zv::SetMinutia& m = lattice.minutiae[lattice.count++];
    m.x = static_cast<int16_t>(5 + (k % 4) * 22);
    m.y = static_cast<int16_t>(5 + (k / 4) * 22);
    m.type = 1;
  }
  zv::CompactRelationRows rows;
  zv::BuildCompactRelationRows(lattice, 65, rows);
  zv::RelationTable table;
  zv::BuildRelationTable(lattice, 65, table);
  zv::PairingResult result;
  zv::PairMinutiae(lattice, rows, lattice, table, 55, result);
  EXPECT_EQ(result.setAsideCount, 27);
  EXPECT_GT(result.setAsideDropped, 0);
  EXPECT_LE(result.count, 27);
  EXPECT_EQ(zv::ScoreDetailedSets(lattice, rows, lattice, 55), 100);
}

TEST(Matchers, GenuineImpressionsScoreHighImpostorsLow) {
  std::mt19937 rng(9);
  int genuineHigh = 0, impostorLow = 0;
  for (int t = 0; t < 40; ++t) {
    const Print f = fptest::RandomFinger(rng, 22, true);
    const Print g = fptest::RandomFinger(rng, 22, true);
    const Record a = PackRecord(f);
    const Record b = PackRecord(fptest::Impression(f, rng, {t % 21 - 10, t % 7 - 3, t % 5 - 2, 1, 3, 2}));
    const Record c = PackRecord(g);
    genuineHigh += zv::ScoreDetailed(a.data(), b.data(), 55, 28) >= 50;
    impostorLow += zv::ScoreDetailed(a.data(), c.data(), 55, 28) < 30;
  }
  EXPECT_GE(genuineHigh, 36);
  EXPECT_GE(impostorLow, 38);
}

}  // namespace
