/*
 * Scores two prints in three stages. First, the relations give each minutia of A its best-voted
 * partner in B. Next, the first pairs anchor rigid moves of B onto A. Last, the coincidence of the
 * moved minutiae gives a score from 0 to 100. A's relation rows are compacted and sorted so that a
 * start index can jump to a distance, while B's table stays indexed by minutia. Pairs displaced
 * during pairing are set aside and later multiply the weight of the same pair when alignment finds
 * it again.
 */
#include "DetailedMatcher.h"

#include <algorithm>
#include <cstdlib>

#include "Numeric.h"
#include "PairGeometry.h"
#include "Record.h"

namespace zv {
namespace {

constexpr int kAlignYIndexSize = 181;
constexpr int kMinVotes = 2;
constexpr int kMaxWeights = 28;

bool RelationAnglesAgree(int a, int b) {
  const int d = std::abs(a - b);
  return d <= 10 || d >= 350;
}

}  // namespace

// Each non-empty B relation costs one scan of A's row. The scan starts at the start-index entry
// for dB + 2 and stops once A's distances fall below dB - 2, since the row is sorted by decreasing
// distance.
int CountAgreeingRelations(const PairRelation* rowA, int countA, const PairRelation* rowB, int countB,
                           const uint8_t* start) {
  int votes = 0;
  int tried = 0;
  for (int k = 0; k < countB; ++k) {
    const int dB = rowB[k].distance;
    // A zero distance marks an absent relation, including the minutia's own entry, and does not
    // count as tried.
    if (dB == 0) continue;
    ++tried;
    for (int p = start[std::min(dB + 2, kStartIndexSize - 1)]; p < countA && rowA[p].distance >= dB - 2; ++p) {
      if (RelationAnglesAgree(rowA[p].angleOne, rowB[k].angleOne) &&
          RelationAnglesAgree(rowA[p].angleTwo, rowB[k].angleTwo)) {
        ++votes;
        // A B relation adds at most one vote, however many A relations agree with it.
        break;
      }
    }
    // Example: if B's first seven non-empty relations find no agreement, the pair scores 0 and the
    // rest are not scanned.
    if (tried >= 7 && votes == 0) return 0;
  }
  return votes;
}

void PairMinutiae(const MinutiaSet& a, const CompactRelationRows& rowsA, const MinutiaSet& b,
                  const RelationTable& tableB, int tolerance, PairingResult& result) {
  result = PairingResult{};
  uint8_t start[kStartIndexSize];
  for (int i = 0; i < a.count; ++i) {
    const PairRelation* rowA = rowsA.rows[i];
    const int countA = rowsA.counts[i];
    BuildStartIndex(start, kStartIndexSize, countA, [&](int p) { return static_cast<int>(rowA[p].distance); });

    int best = 0;
    bool appended = false;
    bool displaced = false;
    MinutiaPair lastDisplaced;
    for (int j = 0; j < b.count; ++j) {
      if (a.minutiae[i].type != b.minutiae[j].type) continue;
      if (!AngleWithin(a.minutiae[i].direction, b.minutiae[j].direction, tolerance)) continue;
      const int votes = CountAgreeingRelations(rowA, countA, tableB.entries[j], b.count, start);
      if (votes < kMinVotes) continue;
      const MinutiaPair pair{static_cast<uint8_t>(i), static_cast<uint8_t>(j), static_cast<uint8_t>(votes)};
      // The first qualifying B minutia is appended, and a later one replaces it only with strictly
      // more votes, so ties keep the lower index. Example: votes 2, 4 and 5 at j = 1, 3 and 5
      // leave (i, 5), and only the last displaced pair, (i, 3), is set aside.
      if (best == 0) {
        result.pairs[result.count++] = pair;
        appended = true;
        best = votes;
      } else if (votes > best) {
        lastDisplaced = result.pairs[result.count - 1];
        displaced = true;
        result.pairs[result.count - 1] = pair;
        best = votes;
      }
    }
    if (displaced) result.setAsidePair(lastDisplaced);
    if (!appended) continue;

    // One B minutia belongs to at most one pair: the better voted keeps it.
    MinutiaPair& added = result.pairs[result.count - 1];
    // If an earlier pair holds the same B minutia, the strictly better pair ends in the earlier
    // slot and the other is set aside. Dropping the last slot then removes the new pair's copy in
    // both cases. Only one earlier pair can share that minutia, so the scan stops there.
    for (int e = 0; e + 1 < result.count; ++e) {
      if (result.pairs[e].b != added.b) continue;
      if (added.votes > result.pairs[e].votes) {
        result.setAsidePair(result.pairs[e]);
        result.pairs[e] = added;
      } else {
        result.setAsidePair(added);
      }
      --result.count;
      break;
    }
  }
  // The sort is stable, so equal votes keep A's order; the first three entries become the
  // alignment anchors.
  std::stable_sort(result.pairs, result.pairs + result.count,
                   [](const MinutiaPair& x, const MinutiaPair& y) { return x.votes > y.votes; });
}

namespace {

// Moves the set by rotation t about the centre plus the shift; with
// flag 1 the moved minutiae go to `moved`. Returns how many land inside the
// space on a grid cell carrying the flag bit.
int ProjectSet(const MinutiaSet& set, int t, int sx, int sy, int cx, int cy, uint8_t flag, const CellGrid& grid,
               MinutiaSet* moved) {
  const auto t16 = static_cast<int16_t>(t);
  const float c = CosDeg(t16);
  const float s = SinDeg(t16);
  const float fcx = static_cast<float>(cx);
  const float fcy = static_cast<float>(cy);
  // Rotating about (cx, cy) and then shifting gives x' = c(x - cx) - s(y - cy) + cx + sx. The
  // constant part is folded into tx and ty, and 0.5 is added to round at the conversion.
  const float tx = fcx - fcx * c + fcy * s + static_cast<float>(sx) + 0.5f;
  const float ty = fcy - fcx * s - fcy * c + static_cast<float>(sy) + 0.5f;
  int inside = 0;
  if (moved) moved->count = set.count;
  for (int i = 0; i < set.count; ++i) {
    const SetMinutia& m = set.minutiae[i];
    const float x = static_cast<float>(m.x);
    const float y = static_cast<float>(m.y);
    const int px = TruncToInt(x * c - y * s + tx);
    const int py = TruncToInt(x * s + y * c + ty);
    if (moved) {
      int direction = m.direction + t;
      if (direction > 360) {
        direction -= 360;
      } else if (direction < 0) {
        direction += 360;
      }
      SetMinutia& out = moved->minutiae[i];
      out.x = static_cast<int16_t>(px);
      out.y = static_cast<int16_t>(py);
      out.direction = static_cast<int16_t>(direction);
      out.type = m.type;
    }
    // With the overlap grid, flag 1 hits cells of A's box and flag 2 hits cells of B's box,
    // whether or not the other box covers them too.
    if (InsideSpace(px, py) && (grid.atPoint(px, py) & flag)) ++inside;
  }
  return inside;
}

// Example: d = 5 and e = 10 give 88 - 35 - 30 = 23. The lowest weight the callers allow, at d = 6
// and e = 12, is 10.
int AlignmentWeight(int d, int e) { return (d < 4 && e < 8) ? 88 : 88 - 7 * d - 3 * e; }

int ScoreAlignment(const MinutiaSet& a, const MinutiaSet& moved, const PairingResult& result, int inside,
                   const uint8_t* yIndexA) {
  bool usedA[kSetCapacity] = {};
  bool usedM[kSetCapacity] = {};
  int weights[kMaxWeights];
  int n = 0;

  // First come the anchored pairs: each pair still within 7 units and 12 degrees after the move is
  // weighted by its votes.
  for (int k = 0; k < result.count; ++k) {
    const MinutiaPair& pair = result.pairs[k];
    const SetMinutia& ma = a.minutiae[pair.a];
    const SetMinutia& mm = moved.minutiae[pair.b];
    const int e = AngleDiff(ma.direction, mm.direction);
    const int dx = ma.x - mm.x;
    const int dy = ma.y - mm.y;
    const int d = IntSqrt(dx * dx + dy * dy);
    if (e < 13 && d < 7) {
      usedA[pair.a] = true;
      usedM[pair.b] = true;
      weights[n++] = AlignmentWeight(d, e) * pair.votes;
    }
  }

  bool full = false;  // more than 20 weights end the gathering at once
  // Then each unused moved minutia looks for an unused A minutia nearby. The y index starts the
  // scan at the first A minutia with y at least mm.y - 7. The break past mm.y + 7 relies on A's
  // minutiae being in ascending y.
  for (int j = 0; j < moved.count && !full; ++j) {
    if (usedM[j]) continue;
    const SetMinutia& mm = moved.minutiae[j];
    if (mm.y - 7 > kAlignYIndexSize - 1) continue;
    const int s0 = yIndexA[std::max(0, mm.y - 7)];
    if (s0 >= a.count) continue;
    for (int s = s0; s < a.count; ++s) {
      if (usedA[s]) continue;
      const SetMinutia& ma = a.minutiae[s];
      if (ma.y > mm.y + 7) break;
      const int dx = ma.x - mm.x;
      if (std::abs(dx) >= 7) continue;
      const int e = AngleDiff(ma.direction, mm.direction);
      if (e >= 13) continue;
      const int dy = ma.y - mm.y;
      const int d = IntSqrt(dx * dx + dy * dy);
      if (d >= 7) continue;
      usedA[s] = true;
      usedM[j] = true;
      int w = AlignmentWeight(d, e);
      if (ma.type != mm.type) w /= 2;
      for (int k = 0; k < result.setAsideCount; ++k) {
        if (result.setAside[k].a == s && result.setAside[k].b == j) w *= result.setAside[k].votes;
      }
      weights[n++] = w;
      full = n > 20;
      if (full) break;
    }
  }

  int sum = 0;
  for (int k = 0; k < n; ++k) sum += weights[k];
  // sum / 20 truncates first. Example: ten weights of 88 give 880 / 20 = 44, times 10 = 440, and
  // over inside = 8 the score is 55.
  const int score = (sum / 20) * n / inside;
  return std::min(score, 100);
}

// Returns 0 with fewer than two pairs. Each anchor gives the shift that lays B's minutia on A's,
// plus the direction difference r0, tried at r0 - 3, r0 and r0 + 3. Example: directions 10 in A
// and 350 in B give r0 = 20, so the tries are 17, 20 and 23.
int RefineAlignment(const MinutiaSet& a, const MinutiaSet& b, const PairingResult& result, const CellGrid& grid) {
  if (result.count < 2) return 0;
  uint8_t yIndex[kAlignYIndexSize];
  BuildRowIndex(yIndex, kAlignYIndexSize, a.minutiae, a.count);
  MinutiaSet moved;
  int best = 0;
  const int anchors = std::min(result.count, 3);
  for (int k = 0; k < anchors; ++k) {
    const SetMinutia& ma = a.minutiae[result.pairs[k].a];
    const SetMinutia& mb = b.minutiae[result.pairs[k].b];
    const int dx = ma.x - mb.x;
    const int dy = ma.y - mb.y;
    int r0 = ma.direction - mb.direction;
    if (r0 < 0) r0 += 360;
    for (int r : {r0 - 3, r0, r0 + 3}) {
      const int intoA = ProjectSet(b, r, dx, dy, mb.x, mb.y, 1, grid, &moved);
      // The inverse move, of A onto B, only counts points against B's box; the larger of the two
      // counts normalises the score.
      const int intoB = ProjectSet(a, -r, -dx, -dy, ma.x, ma.y, 2, grid, nullptr);
      const int inside = std::max(intoA, intoB);
      // Skipping a zero count also keeps ScoreAlignment from dividing by zero.
      if (inside <= 0) continue;
      const int s = ScoreAlignment(a, moved, result, inside, yIndex);
      if (s > best) {
        best = s;
        if (s == 100) return best;
      }
    }
  }
  return best;
}

}  // namespace

// Each pair within reach fills both directions; seen from j, the two angles swap roles.
void BuildRelationTable(const MinutiaSet& set, int maxDistance, RelationTable& table) {
  table = RelationTable{};
  for (int i = 0; i < set.count; ++i) {
    for (int j = i + 1; j < set.count; ++j) {
      PairRelation r;
      if (!ComputePairRelation(set.minutiae[i], set.minutiae[j], r, maxDistance)) continue;
      table.entries[i][j] = {static_cast<uint8_t>(j), r.distance, r.angleOne, r.angleTwo};
      table.entries[j][i] = {static_cast<uint8_t>(i), r.distance, r.angleTwo, r.angleOne};
    }
  }
}

int CompactRelationRow(PairRelation* row, int n) {
  int kept = 0;
  for (int k = 0; k < n; ++k) {
    if (row[k].distance != 0) row[kept++] = row[k];
  }
  for (int k = kept; k < n; ++k) row[k] = PairRelation{};
  std::stable_sort(row, row + kept,
                   [](const PairRelation& x, const PairRelation& y) { return x.distance > y.distance; });
  return kept;
}

void BuildCompactRelationRows(const MinutiaSet& set, int maxDistance, CompactRelationRows& rows) {
  RelationTable table;
  BuildRelationTable(set, maxDistance, table);
  rows = CompactRelationRows{};
  for (int i = 0; i < set.count; ++i) {
    std::copy(table.entries[i], table.entries[i] + set.count, rows.rows[i]);
    rows.counts[i] = static_cast<uint8_t>(CompactRelationRow(rows.rows[i], set.count));
  }
}

void TrimCompactRelationRows(CompactRelationRows& rows, int rowLength, int maxDistance) {
  for (int i = 0; i < rowLength; ++i) {
    for (int k = 0; k < rowLength; ++k) {
      if (rows.rows[i][k].distance > maxDistance) rows.rows[i][k] = PairRelation{};
    }
    rows.counts[i] = static_cast<uint8_t>(CompactRelationRow(rows.rows[i], rowLength));
  }
}

// B's table keeps every relation within reach uncompacted and indexed by minutia, as
// CountAgreeingRelations expects.
int16_t ScoreDetailedSets(const MinutiaSet& a, const CompactRelationRows& rowsA, const MinutiaSet& b,
                          int directionTolerance) {
  CellGrid grid;
  BuildOverlapGrid(a, b, grid);
  RelationTable tableB;
  BuildRelationTable(b, kDetailedRelationReach, tableB);
  PairingResult result;
  PairMinutiae(a, rowsA, b, tableB, directionTolerance, result);
  return static_cast<int16_t>(RefineAlignment(a, b, result, grid));
}

// A is read with at most kMaxMinutiae minutiae and B with the caller's limit; a refused record
// gives 0 before any table is built.
int16_t ScoreDetailed(const uint8_t* recordA, const uint8_t* recordB, int directionTolerance, int minutiaLimitB) {
  MinutiaSet a, b;
  if (!LoadDetailedSet(recordA, a, kMaxMinutiae) || !LoadDetailedSet(recordB, b, minutiaLimitB)) return 0;
  CompactRelationRows rowsA;
  BuildCompactRelationRows(a, kDetailedRelationReach, rowsA);
  return ScoreDetailedSets(a, rowsA, b, directionTolerance);
}

}  // namespace zv
