#pragma once
// Cores found on the block orientation field: where the ridge flow turns
// round by half a turn along a ring of blocks.
#include <cstdint>

#include "Canvas.h"

namespace zv {

constexpr int kMaxSingularCandidates = 30;
constexpr int kMaxSingularClusters = 10;

struct SingularPoint {
  uint8_t x = 0;  // 2-pixel units, 4 x block + 2
  uint8_t y = 0;
  uint8_t direction = 0;    // code 1..16 (22.5-degree steps, y up); 0 unknown
  uint8_t reliability = 0;  // 0..15
};

// Up to two singular points, most reliable first; returns their number.
int FindSingularPoints(const BlockMap& map, SingularPoint out[2]);

struct BlockPosition {
  int8_t col = 0;
  int8_t row = 0;
};

// Groups candidate blocks that touch (diagonals included), members taken in
// the order they joined, into at most kMaxSingularClusters points at their
// mean position; returns the number of points.
int ClusterSingularCandidates(const BlockPosition* candidates, int count,
                              SingularPoint clusters[kMaxSingularClusters]);

// Sum of the wrapped steps between consecutive codes.
int RingTurnSum(const uint8_t* codes, int n);
// Midway between two of the eight coarse directions, the short way round.
int CircularMidCode(int a, int b);

// The steps of FindSingularPoints, open for tests.
void SingularPointDirection(const BlockMap& map, SingularPoint& point);
int FlankPenalty(const BlockMap& map, int blockCol, int blockRow, int direction);
// Keeps the two most reliable of count points (dropping unreliable ones);
// returns the number kept.
int KeepBestSingularPoints(SingularPoint* points, int count);
// Checks that two points face each other; returns the number kept (1 or 2),
// or 0 when both were dropped.
int CheckSingularPair(SingularPoint points[2]);

}  // namespace zv
