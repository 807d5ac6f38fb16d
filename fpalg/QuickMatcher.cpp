/*
 * Scores two minutia sets by aligning them on a pair of singular points. ScoreQuick loads both
 * records, and ScoreQuickSets rejects prints whose first singular point is unreliable.
 * ListCandidatePairs picks the singular pair, describes every minutia in polar terms about it, and
 * matches those descriptions into deduplicated candidate pairs. EstimateTransform votes a rotation
 * and shift from the candidates. QuickScoreLoop then scores under that transform and may refine
 * and score once more. The QuickTransform is shared along this path: EstimateOverlap sets its
 * overlap fields and RefineTransform rewrites its rotation and shifts between attempts.
 */
#include "QuickMatcher.h"

#include <algorithm>
#include <cstdlib>

#include "Numeric.h"
#include "PairGeometry.h"

namespace zv {
namespace {

// Only singular[0] of each set is checked against this; below it, ScoreQuickSets returns
// kNoSingularPoint.
constexpr int kReliableSingularPoint = 8;
constexpr int kQuickYIndexSize = 360;
// The bin is shift / 10 + 54 with truncation toward zero, so every shift from -9 to 9 lands in bin
// 54.
constexpr int kShiftBins = 108;  // shifts -540..539 in steps of 10

// Score divisor by the number of matched pairs 0..15 (10 above).
constexpr int kMatchDivisor[16] = {2, 2, 2, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7, 8, 8, 9};

// Non-empty cells of a grid; the smaller of the two counts is the denominator of the overlap
// percent.
int CountSetCells(const CellGrid& grid) {
  int n = 0;
  for (uint8_t cell : grid.cells) n += cell != 0;
  return n;
}

// Position of the first bin holding the largest count. The largest is found
// first, in vector lanes; tracking the position along the way would make
// every step wait on the one before.
int FirstLargest(const int* bins, int n) {
  int largest = bins[0];
  for (int i = 1; i < n; ++i) largest = std::max(largest, bins[i]);
  // Always stops inside the array, because largest was read from one of the n bins (n must be at
  // least 1).
  int first = 0;
  while (bins[first] != largest) ++first;
  return first;
}

struct PointQ {
  int x = 0;
  int y = 0;
};

// Moves a point of B into A's frame with the fixed-point factors.
PointQ MoveIntoA(const SetMinutia& m, const RotationQ& q, const QuickTransform& t) {
  // q holds cosine and sine scaled by 1024; the shift by 10 removes that scale before the integer
  // shift is added.
  return {((m.x * q.cosQ - m.y * q.sinQ) >> 10) + t.xShift,
          ((m.x * q.sinQ + m.y * q.cosQ) >> 10) + t.yShift};
}

// For every pair of matched pairs whose relations agree on both prints, the
// pairs gain support.
void CountPairSupport(const MinutiaSet& a, const MinutiaSet& b, const PairList& pairs, int* support) {
  for (int i = 0; i < pairs.count; ++i) support[i] = 0;
  for (int i = 0; i < pairs.count; ++i) {
    for (int k = i + 1; k < pairs.count; ++k) {
      PairRelation ra, rb;
      // A pair of pairs is skipped unless a relation can be formed on both prints.
      if (!ComputePairRelation(a.minutiae[pairs.pairs[i].a], a.minutiae[pairs.pairs[k].a], ra, 360)) continue;
      if (!ComputePairRelation(b.minutiae[pairs.pairs[i].b], b.minutiae[pairs.pairs[k].b], rb, 360)) continue;
      int dd = std::abs(ra.distance - rb.distance);
      int e1 = AngleDiff(ra.angleOne, rb.angleOne);
      int e2 = AngleDiff(ra.angleTwo, rb.angleTwo);
      // Angles of very short relations are unreliable; long ones stretch.
      if (ra.distance < 6) {
        e1 -= 20;
        e2 -= 20;
      }
      // Relations longer than 80 are allowed a distance gap of up to 8 instead of 4.
      if (ra.distance > 80) dd -= 4;
      // angleOne agreement credits the earlier pair and angleTwo the later one. Example:
      // ra.distance 3 and e1 30 become 10, which counts.
      if (dd <= 4) {
        if (e1 <= 15) ++support[i];
        if (e2 <= 15) ++support[k];
      }
    }
  }
}

int ClampScore(int r) {
  if (r <= 0) return 0;
  if (r >= 100) return 100;
  return r;
}

// Matches each B minutia, moved into A's frame, to its best A minutia within 10 in x, in distance
// and in the y band, and within 20 degrees of direction. It then penalises unmatched minutiae
// inside the mask and returns 0..100. Both the early skip and the loop exit assume A's minutiae
// are ordered by increasing y.
int ScoreUnderTransform(const MinutiaSet& a, const MinutiaSet& b, const QuickTransform& t, const CellGrid& mask,
                        const uint8_t* yIndexA, PairList& matched) {
  const RotationQ q = RotationFactors(t.rotation);
  int expected = 0;
  int penalty = 0;
  const int larger = std::max(a.count, b.count);
  matched.count = 0;

  for (int ib = 0; ib < b.count; ++ib) {
    const SetMinutia& mb = b.minutiae[ib];
    const PointQ p = MoveIntoA(mb, q, t);
    int direction = mb.direction + t.rotation;
    if (direction >= 360) direction -= 360;
    if (a.count == 0) continue;
    // B points whose ±10 band misses A's whole y range are not searched and add no penalty.
    if (p.y + 10 < a.minutiae[0].y || p.y - 10 > a.minutiae[a.count - 1].y) continue;
    const int lo = std::max(p.y - 10, 0);
    const int hi = std::min(p.y + 10, kSpaceHeight - 1);
    int best = 0;
    int bestA = 0;
    for (int ia = yIndexA[lo]; ia < a.count && a.minutiae[ia].y <= hi; ++ia) {
      const SetMinutia& ma = a.minutiae[ia];
      const int dx = p.x - ma.x;
      if (std::abs(dx) > 10) continue;
      const int e = AngleDiff(direction, ma.direction);
      if (e > 20) continue;
      const int dy = p.y - ma.y;
      const int d = IntSqrt(dx * dx + dy * dy);
      if (d > 10) continue;
      // Close agreements lose less per unit. For example d=2, e=6 gives 100-8-3=89, while d=6,
      // e=10 gives 100-36-20=44.
      int w = (d <= 4 && e <= 8) ? 100 - 4 * d - e / 2 : 100 - 6 * d - 2 * e;
      // Each unit of type difference costs 20; the roughness difference is halved before costing
      // 10, so a difference of 3 costs 10.
      w -= 20 * std::abs(ma.type - mb.type) + 10 * (std::abs(ma.roughness - mb.roughness) / 2);
      // Strict comparison keeps the first A minutia on ties.
      if (w > 0 && w > best) {
        best = w;
        bestA = ia;
      }
    }
    if (best > 0) {
      matched.append(static_cast<uint8_t>(bestA), static_cast<uint8_t>(ib), static_cast<int16_t>(best));
      ++expected;
    } else if (InsideSpace(p.x, p.y) && mask.atPoint(p.x, p.y)) {
      // A minutia of B that should have met one of A inside the overlap.
      ++expected;
      // A B minutia that falls inside the overlap mask without a partner raises both expected and
      // the penalty.
      penalty += mb.qualityLevel;
    }
  }
  if (matched.count == 0) return 0;
  // Several B minutiae may have chosen the same A minutia; only the best-scored pair per minutia
  // survives.
  DedupePairs(matched);
  const int m = matched.count;

  for (int ia = 0; ia < a.count; ++ia) {
    bool paired = false;
    for (int k = 0; k < m && !paired; ++k) paired = matched.pairs[k].a == ia;
    if (!paired && mask.atPoint(a.minutiae[ia].x, a.minutiae[ia].y)) penalty += a.minutiae[ia].qualityLevel;
  }
  // Scales the penalty by 11/16, so 32 becomes 22.
  penalty = (11 * penalty) >> 4;
  expected = std::max<int>(expected, t.expectedMatches);
  int sum = 0;
  for (int k = 0; k < m; ++k) sum += matched.pairs[k].score;

  // When this first score is already clamped at 0 or 100, the pair-support stage is skipped.
  const int r1 = (sum - penalty) / ExpectedDivisor(m, expected, larger);
  if (r1 <= 0) return 0;
  if (r1 >= 100) return 100;

  const int divisor = m > 15 ? 10 : kMatchDivisor[m];
  int support[kSetCapacity];
  CountPairSupport(a, b, matched, support);
  int supported = 0;
  // Each supported pair adds its score again once per supporting relation, on top of the plain
  // sum.
  int supportedSum = sum;
  for (int k = 0; k < m; ++k) {
    if (support[k] > 0) {
      ++supported;
      supportedSum += matched.pairs[k].score * support[k];
    }
  }
  return ClampScore((supportedSum / divisor - penalty) / ExpectedDivisor(supported, expected, larger));
}

// Recomputes a transform from each matched pair and averages those whose shift lies within 10 of
// the mean shift and whose types agree. It returns false, leaving t untouched, when there are no
// pairs or none is kept.
bool RefineTransform(const MinutiaSet& a, const MinutiaSet& b, QuickTransform& t, const PairList& matched) {
  const int n = matched.count;
  if (n == 0) return false;
  PairTransform each[kSetCapacity];
  int sumX = 0, sumY = 0;
  for (int k = 0; k < n; ++k) {
    each[k] = TransformFromPair(a.minutiae[matched.pairs[k].a], b.minutiae[matched.pairs[k].b]);
    // Puts rotations on the same side of the wrap as t. For example, t.rotation 5 and a pair at
    // 355 differ by 350, so the pair is treated as -5.
    if (each[k].rotation - t.rotation >= 340) {
      each[k].rotation -= 360;
    } else if (each[k].rotation - t.rotation <= -340) {
      each[k].rotation += 360;
    }
    sumX += each[k].xShift;
    sumY += each[k].yShift;
  }
  const int meanX = sumX / n;
  const int meanY = sumY / n;
  int kept = 0, keptR = 0, keptX = 0, keptY = 0;
  for (int k = 0; k < n; ++k) {
    if (std::abs(each[k].xShift - meanX) > 10 || std::abs(each[k].yShift - meanY) > 10) continue;
    if (a.minutiae[matched.pairs[k].a].type != b.minutiae[matched.pairs[k].b].type) continue;
    ++kept;
    keptR += each[k].rotation;
    keptX += each[k].xShift;
    keptY += each[k].yShift;
  }
  if (kept == 0) return false;
  // A negative average stays negative; the loops only bound it to -359..359.
  int rotation = keptR / kept;
  while (rotation > 359) rotation -= 360;
  while (rotation < -359) rotation += 360;
  t.rotation = static_cast<int16_t>(rotation);
  t.xShift = static_cast<int16_t>(keptX / kept);
  t.yShift = static_cast<int16_t>(keptY / kept);
  return true;
}

// The grid and y index of A are built once and reused. gridB is rebuilt by EstimateOverlap on each
// attempt and then holds the overlap mask.
int QuickScoreLoop(const MinutiaSet& a, const MinutiaSet& b, QuickTransform& t) {
  CellGrid gridA;
  FillBoxGrid(a, gridA);
  CellGrid gridB;
  uint8_t yIndex[kQuickYIndexSize];
  BuildRowIndex(yIndex, kQuickYIndexSize, a.minutiae, a.count);

  int best = 0;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EstimateOverlap(a, b, gridA, gridB, t);
    // With no expected matches or under 8% overlap, no score is attempted and the best so far is
    // returned.
    if (t.expectedMatches == 0 || t.overlapPercent < 8) break;
    if (t.overlapPercent < 35) {
      // Small overlaps raise the expected count as if the overlap were 35%. For example, 6
      // expected at 20% becomes 6*35/20 = 10.
      t.expectedMatches = static_cast<int16_t>(t.expectedMatches * 35 / t.overlapPercent);
    }
    PairList matched;
    const int s = ScoreUnderTransform(a, b, t, gridB, yIndex, matched);
    if (s > best) best = s;
    if (best >= 80) return 100;
    // The second attempt runs only under the transform refined from the first attempt's matches.
    if (attempt == 1 && !RefineTransform(a, b, t, matched)) break;
  }
  return best;
}

}  // namespace

// Spaces the codes about 22.5 degrees apart: code 1 gives 0, 5 gives 90, 9 gives 180 and 16 gives
// 337.
int SingularDirection(int code) {
  const int k = code - 1;
  return 22 * k + (k >= 0 ? k / 2 : (k - 1) / 2);
}

int SingularSimilarity(int codeA, int codeB) {
  int e = std::abs(codeA - codeB);
  // Distance around a ring of 16 codes. Codes 1 and 16 differ by 15, which becomes 1, so the
  // similarity is 7.
  if (e > 8) e = 16 - e;
  return 8 - e;
}

// Takes the most similar singular pair, the first in row-major order on ties, or {0,0} when every
// similarity is 0. It switches to the complementary pair when that pair's reliabilities plus 4
// times its similarity weigh more.
SingularChoice ChooseSingularPair(const MinutiaSet& a, const MinutiaSet& b) {
  int similarity[2][2] = {};
  for (int i = 0; i < a.singularCount; ++i) {
    for (int j = 0; j < b.singularCount; ++j) {
      similarity[i][j] = SingularSimilarity(a.singular[i].directionCode, b.singular[j].directionCode);
    }
  }
  SingularChoice choice;
  int best = 0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (similarity[i][j] > best) {
        best = similarity[i][j];
        choice = {i, j};
      }
    }
  }
  const int kept = b.singular[choice.b].reliability + a.singular[choice.a].reliability + 4 * best;
  const int other = b.singular[1 - choice.b].reliability + a.singular[1 - choice.a].reliability +
                    4 * similarity[1 - choice.a][1 - choice.b];
  // Ties keep the first choice. For example, 10+12+4*7 = 50 against 9+9+4*8 = 50 does not switch.
  if (kept < other) choice = {1 - choice.a, 1 - choice.b};
  return choice;
}

// For each minutia, records its distance to the point, its direction relative to the line towards
// the point, and the point's direction relative to the line back towards the minutia. All angles
// are 0..359.
void ComputePolarFeatures(const MinutiaSet& set, const SetSingularPoint& point, PolarTable& out) {
  const int pointDirection = SingularDirection(point.directionCode);
  out.count = set.count;
  for (int i = 0; i < set.count; ++i) {
    const SetMinutia& m = set.minutiae[i];
    PolarFeature& f = out.features[i];
    const int dx = m.x - point.x;
    const int dy = m.y - point.y;
    f.index = static_cast<uint8_t>(i);
    f.distance = static_cast<uint8_t>(IntSqrt(dx * dx + dy * dy));
    const int a = VectorAngle(m.x, m.y, point.x, point.y);
    int minutiaAngle = m.direction - a;
    if (minutiaAngle < 0) minutiaAngle += 360;
    // Reverses a, giving the direction from the point to the minutia.
    const int back = a < 180 ? a + 180 : a - 180;
    int pointAngle = pointDirection - back;
    if (pointAngle < 0) pointAngle += 360;
    f.minutiaAngle = static_cast<int16_t>(minutiaAngle);
    f.pointAngle = static_cast<int16_t>(pointAngle);
  }
}

// Exchange sort into decreasing distance; it is not stable for equal distances.
void SortPolarFeatures(PolarTable& table) {
  for (int i = 0; i + 1 < table.count; ++i) {
    for (int j = i + 1; j < table.count; ++j) {
      if (table.features[i].distance < table.features[j].distance) std::swap(table.features[i], table.features[j]);
    }
  }
}

void BuildDistanceIndex(const PolarTable& sorted, DistanceIndex& index) {
  BuildStartIndex(index.entries, kDistanceIndexSize, sorted.count,
                  [&](int p) { return static_cast<int>(sorted.features[p].distance); });
}

// For each B feature, walks A's sorted features within ±10 of its distance. It starts at the index
// entry for the upper bound and stops below the lower bound. The best-scoring A minutia is paired
// only if its score reaches 70.
void FindCandidatePairs(const MinutiaSet& a, const PolarTable& sortedA, const DistanceIndex& indexA,
                        const MinutiaSet& b, const PolarTable& featuresB, PairList& out) {
  if (sortedA.count == 0) return;
  const int largest = sortedA.features[0].distance;
  const int smallest = sortedA.features[sortedA.count - 1].distance;
  for (int i = 0; i < featuresB.count; ++i) {
    const PolarFeature& fb = featuresB.features[i];
    int lo = fb.distance - 10;
    int hi = fb.distance + 10;
    if (lo > largest || hi < smallest) continue;
    if (hi >= kDistanceIndexSize) hi = kDistanceIndexSize - 1;
    if (lo < 0) lo = 1;
    int best = 0;
    int bestA = 0;
    for (int p = indexA.entries[hi]; p < a.count && sortedA.features[p].distance >= lo; ++p) {
      const PolarFeature& fa = sortedA.features[p];
      const int gap = std::abs(fa.distance - fb.distance);
      const int a1 = AngleDiff(fa.minutiaAngle, fb.minutiaAngle);
      if (a1 > 35) continue;
      const int a2 = AngleDiff(fa.pointAngle, fb.pointAngle);
      if (a2 > 90) continue;
      const int rough = std::abs(a.minutiae[fa.index].roughness - b.minutiae[fb.index].roughness);
      if (rough > 4) continue;
      // Example: roughness gap 1, distance gap 3, a2 40 and a1 10 give 100-2-6-5-10 = 77, which is
      // accepted.
      const int s = 100 - 2 * rough - 2 * gap - a2 / 8 - a1;
      if (s > best) {
        best = s;
        bestA = fa.index;
      }
    }
    if (best >= 70) out.append(static_cast<uint8_t>(bestA), fb.index, static_cast<int16_t>(best));
  }
}

// When a later pair shares either minutia with a kept one, the later pair is removed. If it scored
// higher, it is first copied into the kept slot, and later comparisons then use its minutiae.
// Survivors are compacted in order.
void DedupePairs(PairList& list) {
  for (int i = 0; i + 1 < list.count; ++i) {
    CandidatePair& kept = list.pairs[i];
    if (kept.score == -1) continue;
    for (int k = i + 1; k < list.count; ++k) {
      CandidatePair& later = list.pairs[k];
      if (later.a != kept.a && later.b != kept.b) continue;
      if (later.score > kept.score) kept = later;
      later.score = -1;
    }
  }
  int n = 0;
  for (int i = 0; i < list.count; ++i) {
    if (list.pairs[i].score != -1) list.pairs[n++] = list.pairs[i];
  }
  list.count = n;
}

void ListCandidatePairs(const MinutiaSet& a, const MinutiaSet& b, const PolarTable* cachedA, PairList& out,
                        const DistanceIndex* cachedIndexA) {
  const SingularChoice choice = ChooseSingularPair(a, b);
  PolarTable ownA;
  // cachedA is indexed by the chosen singular point of A, so it must hold both of A's sorted
  // tables.
  const PolarTable* sortedA = cachedA ? &cachedA[choice.a] : &ownA;
  if (!cachedA) {
    ComputePolarFeatures(a, a.singular[choice.a], ownA);
    SortPolarFeatures(ownA);
  }
  PolarTable featuresB;
  ComputePolarFeatures(b, b.singular[choice.b], featuresB);
  // A cached index is used only together with cached tables; otherwise it is rebuilt from the
  // table in use.
  const bool indexCached = cachedA && cachedIndexA;
  DistanceIndex ownIndex;
  if (!indexCached) BuildDistanceIndex(*sortedA, ownIndex);
  const DistanceIndex& index = indexCached ? cachedIndexA[choice.a] : ownIndex;
  out.count = 0;
  FindCandidatePairs(a, *sortedA, index, b, featuresB, out);
  DedupePairs(out);
}

// Votes the rotation in 10-degree bins, keeps pairs within 15 degrees of the peak, and votes x and
// y shifts in 10-unit bins. It averages pairs within 20 of both shift peaks and returns how many
// were averaged.
int EstimateTransform(const MinutiaSet& a, const MinutiaSet& b, const PairList& pairs, QuickTransform& t) {
  const int n = pairs.count;
  int rotation[kSetCapacity];
  int rotationBins[37] = {};
  for (int k = 0; k < n; ++k) {
    int r = a.minutiae[pairs.pairs[k].a].direction - b.minutiae[pairs.pairs[k].b].direction;
    if (r < 0) r += 360;
    rotation[k] = r;
    // Rounds to the nearest ten: 357 goes to bin 36, which is folded into 0, giving r0 = 0. Its
    // gap of 357 passes, and it is unwrapped to -3.
    ++rotationBins[(r + 5) / 10];
  }
  // Bins 0 and 36 both hold rotations near 0.
  rotationBins[0] += rotationBins[36];
  const int r0 = 10 * FirstLargest(rotationBins, 36);

  bool used[kSetCapacity] = {};
  PairTransform shift[kSetCapacity];
  int xBins[kShiftBins] = {};
  int yBins[kShiftBins] = {};
  for (int k = 0; k < n; ++k) {
    int r = rotation[k];
    const int gap = std::abs(r - r0);
    if (gap >= 16 && gap <= 344) continue;
    if (r - r0 >= 345) {
      r -= 360;
    } else if (r - r0 <= -345) {
      r += 360;
    }
    used[k] = true;
    shift[k] = ShiftForRotation(a.minutiae[pairs.pairs[k].a], b.minutiae[pairs.pairs[k].b], r);
    const int xBin = shift[k].xShift / 10 + kShiftBins / 2;
    const int yBin = shift[k].yShift / 10 + kShiftBins / 2;
    if (xBin >= 0 && xBin < kShiftBins) ++xBins[xBin];
    if (yBin >= 0 && yBin < kShiftBins) ++yBins[yBin];
  }
  // Bin 54 maps back to 0, so x0 and y0 are the lower edges of the peak bins.
  const int x0 = 10 * FirstLargest(xBins, kShiftBins) - 540;
  const int y0 = 10 * FirstLargest(yBins, kShiftBins) - 540;

  int kept = 0, sumR = 0, sumX = 0, sumY = 0;
  for (int k = 0; k < n; ++k) {
    if (!used[k]) continue;
    if (std::abs(shift[k].xShift - x0) > 20 || std::abs(shift[k].yShift - y0) > 20) continue;
    ++kept;
    sumR += shift[k].rotation;
    sumX += shift[k].xShift;
    sumY += shift[k].yShift;
  }
  if (kept == 0) return 0;
  t.rotation = static_cast<int16_t>(sumR / kept);
  t.xShift = static_cast<int16_t>(sumX / kept);
  t.yShift = static_cast<int16_t>(sumY / kept);
  return kept;
}

// Example: 8 matches with 20 expected gives 20 - (160 >> 5) = 15. Under 3 matches, the larger set
// size is used. The result is never below 1.
int ExpectedDivisor(int matches, int expected, int largerCount) {
  int divisor;
  if (matches > 20) {
    divisor = expected / 3;
  } else if (matches < 3) {
    divisor = largerCount;
  } else {
    divisor = expected - ((matches * expected) >> 5);
  }
  return divisor <= 0 ? 1 : divisor;
}

void EstimateOverlap(const MinutiaSet& a, const MinutiaSet& b, const CellGrid& gridA, CellGrid& gridB,
                     QuickTransform& t) {
  gridB = CellGrid{};
  FillBoxGrid(b, gridB);
  const int cellsA = CountSetCells(gridA);
  const int cellsB = CountSetCells(gridB);
  if (cellsA == 0 || cellsB == 0) {
    t.overlapPercent = 0;
    t.expectedMatches = 0;
    return;
  }
  const RotationQ q = RotationFactors(t.rotation);
  const float c = CosDeg(t.rotation);
  const float s = SinDeg(t.rotation);
  const float xs = static_cast<float>(t.xShift);
  const float ys = static_cast<float>(t.yShift);
  // Inverse shift: these carry a point of A's frame back into B's frame, by rotating by -rotation
  // and subtracting the rotated shift.
  const int ix = TruncToInt(-(xs * c + ys * s));
  const int iy = TruncToInt(xs * s - ys * c);

  CellGrid mask;
  int overlap = 0;
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      if (!gridA.at(row, column)) continue;
      const int xc = 4 * column + 2;
      const int yc = 4 * row + 2;
      // A cell's centre (cells are 4 units wide) rotated back into B's frame with the fixed-point
      // factors.
      const int x = ((xc * q.cosQ + yc * q.sinQ) >> 10) + ix;
      const int y = ((yc * q.cosQ - xc * q.sinQ) >> 10) + iy;
      if (InsideSpace(x, y) && gridB.atPoint(x, y)) {
        mask.at(row, column) = 1;
        ++overlap;
      }
    }
  }
  // The caller's gridB now holds the mask, not B's box.
  gridB = mask;

  int expected = 0;
  for (int i = 0; i < a.count; ++i) expected += mask.atPoint(a.minutiae[i].x, a.minutiae[i].y) != 0;
  t.expectedMatches = static_cast<int16_t>(expected);
  // Percent of the smaller grid. For example, 30 overlapping cells against grids of 120 and 80
  // gives 37.
  t.overlapPercent = static_cast<int16_t>(100 * overlap / std::min(cellsA, cellsB));
}

RotationQ RotationFactors(int rotation) {
  const auto r = static_cast<int16_t>(rotation);
  // Example: 30 degrees gives 886 (0.866025*1024 truncated) and 512.
  return {TruncToInt(CosDeg(r) * 1024.0f), TruncToInt(SinDeg(r) * 1024.0f)};
}

int16_t ScoreQuickSets(const MinutiaSet& a, const MinutiaSet& b, const PolarTable* cachedA) {
  if (a.singular[0].reliability < kReliableSingularPoint || b.singular[0].reliability < kReliableSingularPoint) {
    return kNoSingularPoint;
  }
  PairList candidates;
  ListCandidatePairs(a, b, cachedA, candidates);
  // Requires at least min(A's count, 3) candidate pairs.
  if (candidates.count < std::min<int>(a.count, 3)) return 0;
  QuickTransform t;
  if (EstimateTransform(a, b, candidates, t) == 0) return 0;
  return static_cast<int16_t>(QuickScoreLoop(a, b, t));
}

int16_t ScoreQuick(const uint8_t* recordA, const uint8_t* recordB) {
  MinutiaSet a, b;
  if (!LoadQuickSet(recordA, a) || !LoadQuickSet(recordB, b)) return 0;
  return ScoreQuickSets(a, b, nullptr);
}

}  // namespace zv
