/*
 * Finds up to two singular points on the block orientation map. Blocks whose outer ring of codes
 * turns by 8 and inner ring by 4, 6 or 8 become candidates, and chains of neighbouring candidates
 * merge into clusters placed in quarter-block units. Each cluster gets a fine direction 1..16 and
 * a reliability 0..15 from how well surrounding blocks match the expected radial pattern and its
 * two flanks. The two most reliable are kept, and a pair must point at each other, otherwise
 * losing reliability or its second point.
 */
#include "SingularPoints.h"

#include <cstdlib>

#include "fpalg/Numeric.h"

namespace zv {
namespace {

struct BlockOffset {
  int8_t col;
  int8_t row;
};

// Both rings go round the block in the same sense, the outer at distance 2 without corners; the
// order matters for the turn sums.
constexpr BlockOffset kOuterRing[12] = {{-2, -1}, {-2, 0}, {-2, 1}, {-1, 2}, {0, 2},  {1, 2},
                                        {2, 1},   {2, 0},  {2, -1}, {1, -2}, {0, -2}, {-1, -2}};
constexpr BlockOffset kInnerRing[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

// Seven sample blocks in each of the eight coarse directions (45 degrees
// apart, counter-clockwise from +x with y up), and the code of ridges
// running along that direction.
constexpr BlockOffset kCoarseSamples[8][7] = {
    {{2, -1}, {3, -1}, {1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}},
    {{2, -3}, {3, -3}, {1, -2}, {2, -2}, {3, -2}, {1, -1}, {2, -1}},
    {{-1, -3}, {0, -3}, {1, -3}, {-1, -2}, {0, -2}, {1, -2}, {0, -1}},
    {{-3, -3}, {-2, -3}, {-3, -2}, {-2, -2}, {-1, -2}, {-2, -1}, {-1, -1}},
    {{-2, 1}, {-3, 1}, {-1, 0}, {-2, 0}, {-3, 0}, {-2, -1}, {-3, -1}},
    {{-2, 3}, {-3, 3}, {-1, 2}, {-2, 2}, {-3, 2}, {-1, 1}, {-2, 1}},
    {{1, 3}, {0, 3}, {-1, 3}, {1, 2}, {0, 2}, {-1, 2}, {0, 1}},
    {{3, 3}, {2, 3}, {3, 2}, {2, 2}, {1, 2}, {2, 1}, {1, 1}},
};
constexpr int kRadialCode[8] = {1, 3, 5, 7, 1, 3, 5, 7};
// Moves a flank's samples further out; FlankSum uses it only when all seven shifted blocks are
// foreground.
constexpr BlockOffset kFarShift[8] = {{2, 0}, {1, -1}, {0, -2}, {-1, -1}, {-2, 0}, {-1, 1}, {0, 2}, {1, 1}};
// Indexed by the plain code difference; symmetric, so it acts as a circular distance.
constexpr int kCodePenalty[8] = {0, 0, 2, 3, 5, 3, 2, 0};
// First of the five fine codes tried per coarse direction: 15, 16, 1, 2, 3 for direction 0.
constexpr int kFineStart[8] = {15, 1, 3, 5, 7, 9, 11, 13};
constexpr int kMaxCoarseScore = 8;
constexpr int kIncompleteReliabilityCap = 7;
constexpr int kLineDirectionDistance = 30;

// Distance on the circle of eight codes, 0..4; codes 1 and 8 are 1 apart.
inline int CircularCodeDifference(int a, int b) {
  int d = std::abs(a - b);
  return d > 4 ? 8 - d : d;
}

// Code 1 is 0 degrees, each step about 22.5: code 5 gives 90, code 9 gives 180.
inline int CodeDegrees(int code) { return 22 * (code - 1) + (code - 1) / 2; }

inline int CircularDegrees(int a, int b) {
  const int d = std::abs(a - b);
  return d > 180 ? 360 - d : d;
}

// Reads the codes of a ring around (col, row), closed with its first code;
// false when a block is background or off the grid.
template <int N>
bool ReadClosedRing(const BlockMap& map, int col, int row, const BlockOffset (&ring)[N], uint8_t (&codes)[N + 1]) {
  for (int i = 0; i < N; ++i) {
    codes[i] = map.get(col + ring[i].col, row + ring[i].row);
    if (codes[i] == 0) return false;
  }
  codes[N] = codes[0];
  return true;
}

// Fine code n compares as orientation code (n - 1) % 8 + 1, so 9 acts as 1; ties keep the earlier
// code, and quality is 16 minus the best score, 0 above 16.
int FineSingularDirection(const int codes[7], int coarse, int& quality) {
  int bestScore = 0;
  int best = 0;
  for (int i = 0; i < 5; ++i) {
    int n = kFineStart[coarse] + i;
    if (n > 16) n -= 16;
    const int expected = (n - 1) % 8 + 1;
    int score = 0;
    for (int s = 0; s < 7; ++s) score += CircularCodeDifference(codes[s], expected);
    if (i == 0 || score < bestScore) {
      bestScore = score;
      best = n;
    }
  }
  quality = bestScore < 17 ? 16 - bestScore : 0;
  return best;
}

int FlankSum(const BlockMap& map, int col, int row, int flank, int expected) {
  const BlockOffset* samples = kCoarseSamples[flank];
  const BlockOffset shift = kFarShift[flank];
  int read = 0;
  while (read < 7 && map.get(col + samples[read].col + shift.col, row + samples[read].row + shift.row) != 0) ++read;
  const int dc = read == 7 ? shift.col : 0;
  const int dr = read == 7 ? shift.row : 0;
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    const int code = map.get(col + samples[i].col + dc, row + samples[i].row + dr);
    // Background costs as much as a code two steps off.
    sum += code == 0 ? kCodePenalty[2] : kCodePenalty[std::abs(code - expected)];
  }
  return sum;
}

void Drop(SingularPoint* points, int& count, int index) {
  // Keeps the order and clears the freed last slot.
  for (int i = index; i + 1 < count; ++i) points[i] = points[i + 1];
  points[--count] = SingularPoint{};
}

}  // namespace

// Steps of -4 or less get 8 added (7 to 1 counts +2) and steps of 4 or more become 8 minus the
// step; n includes the closing code, so an 8-block ring passes 9.
int RingTurnSum(const uint8_t* codes, int n) {
  int sum = 0;
  for (int i = 0; i + 1 < n; ++i) {
    int s = codes[i + 1] - codes[i];
    if (s >= 4) s = 8 - s;
    else if (s <= -4) s += 8;
    sum += s;
  }
  return sum;
}

int CircularMidCode(int a, int b) {
  // Midpoint of coarse indexes 0..7 taken the short way: 2 and 4 give 3, while 7 and 1 give 16 / 2
  // = 8, wrapped to 0.
  int m = (a + b + (std::abs(b - a) > 4 ? 8 : 0)) / 2;
  if (m >= 8) m -= 8;
  return m;
}

int FlankPenalty(const BlockMap& map, int col, int row, int direction) {
  // first is the coarse direction (1-based) the fine code lies on; even codes fall between two and
  // average both. Direction 1 uses flanks 3 and 5 with expected codes 3 and 7.
  const int first = (direction - 1) / 2 + 1;
  const int indexes = direction % 2 == 0 ? 2 : 1;
  int sums[2] = {};
  for (int i = 0; i < indexes; ++i) {
    const int c = first + i - 1;
    sums[i] = FlankSum(map, col, row, (c + 3) % 8, (direction + 1) % 8 + 1) +
              FlankSum(map, col, row, (c + 5) % 8, (direction + 5) % 8 + 1);
  }
  return indexes == 2 ? (sums[0] + sums[1]) / 2 : sums[0];
}

void SingularPointDirection(const BlockMap& map, SingularPoint& point) {
  // x and y are in quarter blocks, as ClusterSingularCandidates sets them.
  const int col = point.x / 4;
  const int row = point.y / 4;
  int scores[8] = {};
  for (int j = 0; j < 8; ++j) {
    for (const BlockOffset& o : kCoarseSamples[j]) {
      const int code = map.get(col + o.col, row + o.row);
      if (code == 0) {
        scores[j] += 2;
        continue;
      }
      const int a = CircularCodeDifference(code, kRadialCode[j]);
      // Differences below 2 cost nothing.
      if (a >= 2) scores[j] += a;
    }
  }
  int best = 0;
  for (int j = 1; j < 8; ++j) {
    if (scores[j] < scores[best]) best = j;
  }
  // No direction fits well enough; reliability 0 lets the point be dropped later.
  if (scores[best] > kMaxCoarseScore) {
    point.direction = 0;
    point.reliability = 0;
    return;
  }
  int coarse = best;
  for (int j = 0; j < 8; ++j) {
    // Each tie pulls the choice to the middle in turn: a tie between 0 and 2 gives 1.
    if (j != best && scores[j] == scores[best]) coarse = CircularMidCode(coarse, j);
  }
  int codes[7];
  bool incomplete = false;
  for (int i = 0; i < 7; ++i) {
    const BlockOffset o = kCoarseSamples[coarse][i];
    codes[i] = map.get(col + o.col, row + o.row);
    if (codes[i] == 0) {
      // A missing block gets the radial code, adding nothing to the score, but caps reliability.
      codes[i] = kRadialCode[coarse];
      incomplete = true;
    }
  }
  int quality = 0;
  const int direction = FineSingularDirection(codes, coarse, quality);
  const int penalty = FlankPenalty(map, col, row, direction);
  // Penalty 8 gives flanks 12, and with quality 12 reliability is (12 + 36) >> 2 = 12; quality 16
  // with flanks 16 would give 16, hence the clamp.
  const int flanks = penalty < 32 ? (32 - penalty) >> 1 : 0;
  int reliability = (quality + 3 * flanks) >> 2;
  if (reliability < 0) reliability = 0;
  if (reliability > 15) reliability = 15;
  if (incomplete && reliability > kIncompleteReliabilityCap) reliability = kIncompleteReliabilityCap;
  point.direction = static_cast<uint8_t>(direction);
  point.reliability = static_cast<uint8_t>(reliability);
}

int KeepBestSingularPoints(SingularPoint* points, int count) {
  for (int i = 0; i < count;) {
    // Points whose direction was rejected go first.
    if (points[i].reliability == 0) {
      Drop(points, count, i);
    } else {
      ++i;
    }
  }
  // Picked from the list in its own order, so that of equally reliable
  // points the earlier one always wins, for the second place as well.
  int best = -1;
  int second = -1;
  for (int i = 0; i < count; ++i) {
    if (best < 0 || points[i].reliability > points[best].reliability) {
      second = best;
      best = i;
    } else if (second < 0 || points[i].reliability > points[second].reliability) {
      second = i;
    }
  }
  // Copied out because the list is cleared before being refilled.
  const SingularPoint first = best >= 0 ? points[best] : SingularPoint{};
  const SingularPoint next = second >= 0 ? points[second] : SingularPoint{};
  for (int i = 0; i < count; ++i) points[i] = SingularPoint{};
  const int kept = count < 2 ? count : 2;
  if (kept > 0) points[0] = first;
  if (kept > 1) points[1] = next;
  return kept;
}

int CheckSingularPair(SingularPoint points[2]) {
  SingularPoint& a = points[0];
  SingularPoint& b = points[1];
  const int line = VectorAngle(a.x, a.y, b.x, b.y);
  const int lineA = (360 - line) % 360;  // the same direction with y up
  const int lineB = (lineA + 180) % 360;
  // Each point's direction must lie within 90 degrees of the line towards the other.
  bool facing = CircularDegrees(CodeDegrees(a.direction), lineA) <= 90 &&
                CircularDegrees(CodeDegrees(b.direction), lineB) <= 90;
  int count = 2;
  if (facing) {
    // h is 0 when the fine codes are 8 apart; codes 3 and 13 give h = 2, and each point loses 1.
    const int h = std::abs(std::abs(a.direction - b.direction) - 8);
    if (h >= 4) {
      facing = false;
    } else {
      a.reliability = static_cast<uint8_t>(a.reliability > h / 2 ? a.reliability - h / 2 : 0);
      b.reliability = static_cast<uint8_t>(b.reliability > h / 2 ? b.reliability - h / 2 : 0);
    }
  }
  if (!facing) {
    // Not facing: only the first point stays, less 2.
    a.reliability = static_cast<uint8_t>(a.reliability > 2 ? a.reliability - 2 : 0);
    points[1] = SingularPoint{};
    count = 1;
  }
  // a and b still name slots 0 and 1, so the test below runs only while both remain.
  for (int i = 0; i < count;) {
    if (points[i].reliability == 0) {
      Drop(points, count, i);
    } else {
      ++i;
    }
  }
  // A close pair takes the line between them as direction: lineA 90 becomes code 5 and lineB 270
  // code 13.
  if (count == 2 && IntSqrt(SquaredDistance(Point{a.x, a.y}, Point{b.x, b.y})) <= kLineDirectionDistance) {
    a.direction = static_cast<uint8_t>(2 * lineA / 45 + 1);
    b.direction = static_cast<uint8_t>(2 * lineB / 45 + 1);
  }
  return count;
}

int ClusterSingularCandidates(const BlockPosition* candidates, int count,
                              SingularPoint clusters[kMaxSingularClusters]) {
  // Candidates past the fixed capacity are ignored.
  if (count > kMaxSingularCandidates) count = kMaxSingularCandidates;
  int clusterCount = 0;
  bool taken[kMaxSingularCandidates] = {};
  for (int seed = 0; seed < count && clusterCount < kMaxSingularClusters; ++seed) {
    if (taken[seed]) continue;
    int members[kMaxSingularCandidates];
    int memberCount = 0;
    members[memberCount++] = seed;
    taken[seed] = true;
    // members grows while it is walked, so any chain of 8-neighbouring candidates ends in one
    // cluster.
    for (int m = 0; m < memberCount; ++m) {
      const BlockPosition p = candidates[members[m]];
      for (int c = 0; c < count; ++c) {
        if (taken[c]) continue;
        const int dc = candidates[c].col - p.col;
        const int dr = candidates[c].row - p.row;
        if (dc * dc + dr * dr > 2) continue;
        taken[c] = true;
        members[memberCount++] = c;
      }
    }
    int sumCols = 0;
    int sumRows = 0;
    for (int m = 0; m < memberCount; ++m) {
      sumCols += candidates[members[m]].col;
      sumRows += candidates[members[m]].row;
    }
    SingularPoint& point = clusters[clusterCount++];
    point = SingularPoint{};
    // Middle of the mean block in quarter blocks: columns 10 and 11 give 4 * 21 / 2 + 2 = 44.
    point.x = static_cast<uint8_t>(4 * sumCols / memberCount + 2);
    point.y = static_cast<uint8_t>(4 * sumRows / memberCount + 2);
  }
  return clusterCount;
}

int FindSingularPoints(const BlockMap& map, SingularPoint out[2]) {
  out[0] = out[1] = SingularPoint{};
  if (map.cols > kMaxBlockCols || map.rows > kMaxBlockRows) return 0;
  BlockPosition candidates[kMaxSingularCandidates];
  int candidateCount = 0;
  // The three-block margin keeps both rings inside the grid.
  for (int row = 3; row <= map.rows - 4 && candidateCount < kMaxSingularCandidates; ++row) {
    for (int col = 3; col <= map.cols - 4 && candidateCount < kMaxSingularCandidates; ++col) {
      uint8_t outer[13];
      uint8_t inner[9];
      // The outer ring is tested first; the inner one is read only for blocks that pass.
      if (!ReadClosedRing(map, col, row, kOuterRing, outer) || RingTurnSum(outer, 13) != 8) continue;
      if (!ReadClosedRing(map, col, row, kInnerRing, inner)) continue;
      const int turn = RingTurnSum(inner, 9);
      if (turn != 4 && turn != 6 && turn != 8) continue;
      candidates[candidateCount++] = BlockPosition{static_cast<int8_t>(col), static_cast<int8_t>(row)};
    }
  }

  SingularPoint clusters[kMaxSingularClusters];
  const int clusterCount = ClusterSingularCandidates(candidates, candidateCount, clusters);

  for (int i = 0; i < clusterCount; ++i) SingularPointDirection(map, clusters[i]);
  int count = clusterCount;
  // With a single cluster neither selection step runs.
  if (count > 1) count = KeepBestSingularPoints(clusters, count);
  if (count == 2) count = CheckSingularPair(clusters);
  for (int i = 0; i < count; ++i) out[i] = clusters[i];
  return count;
}

}  // namespace zv
