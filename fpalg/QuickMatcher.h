#pragma once
// Quick scorer: aligns two prints on their singular points. Each minutia is
// described in polar terms about the chosen singular point, agreeing polar
// descriptions become candidate pairs, the rotation and shift are voted from
// them, and the prints are scored under that alignment (refined once).
//
// The first print A is the reference frame; B's minutiae are moved into it.
#include <cstdint>

#include "MinutiaSet.h"

namespace zv {

// Returned by ScoreQuick when either print lacks a reliable singular point.
constexpr int16_t kNoSingularPoint = -1;

struct PolarFeature {
  uint8_t index = 0;
  int16_t distance = 0;      // low 8 bits of the distance to the point
  int16_t minutiaAngle = 0;  // direction against the line to the point
  int16_t pointAngle = 0;    // point direction against the line to the minutia
};

struct PolarTable {
  PolarFeature features[kSetCapacity] = {};
  int count = 0;
};

// Entry v: position of the first feature (in a list sorted by decreasing
// distance) whose distance is at most v; 27 when there is none.
constexpr int kDistanceIndexSize = 360;
struct DistanceIndex {
  uint8_t entries[kDistanceIndexSize] = {};
};

struct CandidatePair {
  uint8_t a = 0;
  uint8_t b = 0;
  int16_t score = 0;  // -1: removed by DedupePairs
};
struct PairList {
  CandidatePair pairs[kSetCapacity] = {};
  int count = 0;
  void append(uint8_t a, uint8_t b, int16_t score) {
    if (count < kSetCapacity) pairs[count++] = {a, b, score};
  }
};

struct QuickTransform {
  int16_t rotation = 0;
  int16_t xShift = 0;
  int16_t yShift = 0;
  int16_t overlapPercent = 0;
  int16_t expectedMatches = 0;
};

// Direction in degrees of a singular-point direction code (0 gives -23).
int SingularDirection(int code);

// 8 minus the circular distance of two direction codes 1..16 (0..8).
int SingularSimilarity(int codeA, int codeB);

struct SingularChoice {
  int a = 0;
  int b = 0;
};
SingularChoice ChooseSingularPair(const MinutiaSet& a, const MinutiaSet& b);

void ComputePolarFeatures(const MinutiaSet& set, const SetSingularPoint& point, PolarTable& out);
void SortPolarFeatures(PolarTable& table);
// Index over features sorted by SortPolarFeatures.
void BuildDistanceIndex(const PolarTable& sorted, DistanceIndex& index);

void FindCandidatePairs(const MinutiaSet& a, const PolarTable& sortedA, const DistanceIndex& indexA,
                        const MinutiaSet& b, const PolarTable& featuresB, PairList& out);
void DedupePairs(PairList& list);

// Candidate pairs about the singular points. When cachedA is given it holds
// A's sorted polar tables for its two singular points (prepared once);
// cachedIndexA, when given too, their distance indexes.
void ListCandidatePairs(const MinutiaSet& a, const MinutiaSet& b, const PolarTable* cachedA,
                        PairList& out, const DistanceIndex* cachedIndexA = nullptr);

// Returns the number of pairs behind the transform (0: none set).
int EstimateTransform(const MinutiaSet& a, const MinutiaSet& b, const PairList& pairs,
                      QuickTransform& transform);

int ExpectedDivisor(int matches, int expected, int largerCount);

// Overlap of A's box grid with B's box under the transform: leaves the mask
// (cells of A's frame whose centres fall into B's box) in gridB and sets the
// transform's overlap percent and expected matches.
void EstimateOverlap(const MinutiaSet& a, const MinutiaSet& b, const CellGrid& gridA, CellGrid& gridB,
                     QuickTransform& transform);

// Fixed-point factors (x 1024, truncated) of a rotation.
struct RotationQ {
  int32_t cosQ = 0;
  int32_t sinQ = 0;
};
RotationQ RotationFactors(int rotation);

// Runs the scoring on two loaded sets; the full ScoreQuick after loading.
int16_t ScoreQuickSets(const MinutiaSet& a, const MinutiaSet& b, const PolarTable* cachedA);

// 1:1 quick score of record A (reference) against record B: 0..100 (100 for
// anything of 80 or more), -1 without a reliable singular point on either
// side, 0 for a refused record or prints that cannot be aligned.
int16_t ScoreQuick(const uint8_t* recordA, const uint8_t* recordB);

}  // namespace zv
