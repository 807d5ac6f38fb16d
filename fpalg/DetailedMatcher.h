#pragma once
// Detailed scorer: pairs minutiae of two prints by voting over their
// rotation-invariant relations to neighbouring minutiae, then tries the
// best-voted pairs as anchors of a rigid alignment and scores how many
// minutiae coincide. Singular points play no part.
//
// The first print A is read with at most 27 minutiae and keeps its relation
// rows sorted; the second print B is read with the caller's limit and is
// projected into A's frame.
#include <cstdint>

#include "MinutiaSet.h"

namespace zv {

// Relations reach at most this far in the detailed scorer.
constexpr int kDetailedRelationReach = 65;

// Relations of every minutia to every other, indexed [from][to].
struct RelationTable {
  PairRelation entries[kSetCapacity][kSetCapacity] = {};
};

// Per minutia, its non-empty relations ordered by decreasing distance (equal
// distances keep index order), rest zeroed.
struct CompactRelationRows {
  PairRelation rows[kSetCapacity][kSetCapacity] = {};
  uint8_t counts[kSetCapacity] = {};
};

struct MinutiaPair {
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t votes = 0;
};

struct PairingResult {
  MinutiaPair pairs[kSetCapacity] = {};  // decreasing votes
  int count = 0;
  // Pairs displaced while pairing, kept as extra evidence for scoring. A
  // minutia of A can set aside two pairs, but the list keeps the first 27:
  // later ones would only multiply weights that are already counted.
  MinutiaPair setAside[kSetCapacity] = {};
  int setAsideCount = 0;
  int setAsideDropped = 0;

  void setAsidePair(const MinutiaPair& pair) {
    if (setAsideCount < kSetCapacity) {
      setAside[setAsideCount++] = pair;
    } else {
      ++setAsideDropped;
    }
  }
};

void BuildRelationTable(const MinutiaSet& set, int maxDistance, RelationTable& table);
// Keeps the entries with a non-zero distance among the first n, ordered as
// above; returns how many were kept.
int CompactRelationRow(PairRelation* row, int n);
void BuildCompactRelationRows(const MinutiaSet& set, int maxDistance, CompactRelationRows& rows);
// Removes every relation longer than maxDistance and compacts each row again.
void TrimCompactRelationRows(CompactRelationRows& rows, int rowLength, int maxDistance);

// Entries of the start index over a compact row: relation distances up to 65,
// looked up at distance + 2.
constexpr int kStartIndexSize = 75;

// Votes of A's minutia (its sorted row, with its start index) for B's minutia
// (its row indexed by minutia, countB entries): the number of B's relations
// that meet an A relation within 2 of its distance whose two angles agree
// within 10 degrees (plain difference, so 355 and 3 agree). Gives up with 0
// after 7 relations without any agreement.
int CountAgreeingRelations(const PairRelation* rowA, int countA, const PairRelation* rowB, int countB,
                           const uint8_t* start);

// Pairs each minutia of A with the B minutia whose relations agree best
// (same type, directions within the tolerance, at least two votes).
void PairMinutiae(const MinutiaSet& a, const CompactRelationRows& rowsA, const MinutiaSet& b,
                  const RelationTable& tableB, int tolerance, PairingResult& result);

// Scores two loaded sets; rowsA are A's compact relation rows (reach 65).
int16_t ScoreDetailedSets(const MinutiaSet& a, const CompactRelationRows& rowsA, const MinutiaSet& b,
                          int directionTolerance);

// 1:1 detailed score 0..100 of record A (reference) against record B, read
// with at most minutiaLimitB minutiae; 0 when either record is refused.
int16_t ScoreDetailed(const uint8_t* recordA, const uint8_t* recordB, int directionTolerance, int minutiaLimitB);

}  // namespace zv
