// Every pre-score and 1:1 score of many synthetic probe/template pairs folded
// into one fingerprint value, fixed from the scorers as they stood before any
// speed work. Pre-scores decide which templates the search tries and in which
// order, so a speed-up that moved any one of them by a point could change the
// index a search returns; this catches it across all the pairings at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "DetailedMatcher.h"
#include "QuickMatcher.h"
#include "Search.h"
#include "SyntheticPrints.h"

namespace {

using fptest::PackRecord;
using fptest::Print;

struct Fold {
  uint64_t hash = 1469598103934665603ull;
  int nonZero = 0;
  void add(int v) {
    hash = (hash ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    nonZero += v != 0;
  }
};

// Fingers with and without a reliable core (low reliability sends the
// pre-score down the neighbour-structure path), all minutia counts.
Print VariedFinger(std::mt19937& rng, int k) {
  Print p = fptest::RandomFinger(rng, 4 + k % 24, k % 3 != 0);
  if (k % 5 == 1 && !p.singular.empty()) p.singular[0].reliability = k % 8;
  if (k % 7 == 2) p.singular.push_back({30 + k % 40, 100 + k % 30, 9 + k % 6, 1 + k % 16});
  return p;
}

TEST(ScoreStability, PreScoresAndScoresOfManyPairsStayExactlyAsTheyWere) {
  std::mt19937 rng(2026);
  std::vector<Print> fingers;
  for (int k = 0; k < 40; ++k) fingers.push_back(VariedFinger(rng, k));

  std::vector<std::array<uint8_t, 256>> templates;
  for (int k = 0; k < 400; ++k) {
    const Print& f = k % 4 == 0 ? fingers[k % fingers.size()] : VariedFinger(rng, k);
    const int strain = k % 3;
    templates.push_back(fptest::Template(
        PackRecord(fptest::Impression(f, rng, {4 * strain - 3, 1, -2, 1 + strain, 2, strain})),
        PackRecord(fptest::Impression(f, rng, {-5 * strain, -1, 2, 1, 1 + strain, 1}))));
  }

  Fold preScores;
  Fold scores;
  for (int p = 0; p < 12; ++p) {
    const auto probe = fptest::Feature(
        PackRecord(fptest::Impression(fingers[(3 * p) % fingers.size()], rng, {6 - p, 2, 1, 1, 3, 2})));
    for (bool trimmed : {false, true}) {
      auto cache = std::make_unique<zv::ProbeCache>();
      ASSERT_TRUE(zv::PrepareProbeCache(probe.data(), *cache));
      if (trimmed) zv::TrimProbeRelations(*cache);
      for (const auto& t : templates) {
        for (int tolerance : {30, 55}) {
          preScores.add(zv::PreScoreCandidate(*cache, t.data(), tolerance));
          preScores.add(zv::PreScoreTemplate(*cache, t.data(), tolerance));
          preScores.add(zv::PreScoreLocal(*cache, t.data() + 128, tolerance));
        }
        if (!trimmed) {
          scores.add(zv::ScoreQuickCached(*cache, t.data()));
          scores.add(zv::ScoreQuick(t.data() + 128, probe.data()));
          scores.add(zv::ScoreDetailed(probe.data(), t.data(), 55, 28));
        }
      }
    }
  }
  // The fixture must reach every kind of outcome to mean anything.
  EXPECT_GT(preScores.nonZero, 2000);
  EXPECT_GT(scores.nonZero, 1000);
  EXPECT_EQ(preScores.hash, 0x9253568b6d5327d2u) << std::hex << preScores.hash;
  EXPECT_EQ(scores.hash, 0x62d86a34628afb72u) << std::hex << scores.hash;
}

}  // namespace
