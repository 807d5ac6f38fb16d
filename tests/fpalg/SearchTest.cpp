#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <vector>

#include "Decision.h"
#include "Record.h"
#include "Search.h"
#include "SyntheticPrints.h"
#include "WorkerGroup.h"

namespace {

using fptest::PackRecord;
using fptest::Print;
using fptest::Record;

constexpr int kLevel = 3;

struct Database {
  std::vector<uint8_t> bytes;
  int size() const { return static_cast<int>(bytes.size() / 256); }
  const uint8_t* at(int k) const { return bytes.data() + 256 * k; }
  void add(const std::array<uint8_t, 256>& mb) { bytes.insert(bytes.end(), mb.begin(), mb.end()); }
};

std::array<uint8_t, 256> TemplateOf(const Print& finger, std::mt19937& rng, int strain = 0) {
  return fptest::Template(
      PackRecord(fptest::Impression(finger, rng, {3 + 5 * strain, 1, -1, 1 + strain / 2, 2 + strain, strain})),
      PackRecord(fptest::Impression(finger, rng, {-4 - 5 * strain, -1, 2, 1 + strain / 2, 2 + strain, strain})));
}

// Templates of a known finger whose first record is poor in ways that keep
// the early pre-scores low: another ridge-period histogram, few minutiae in
// common, or both. They are found, if at all, in the later passes.
std::array<uint8_t, 256> PoorFirstRecordTemplate(const Print& finger, std::mt19937& rng, int variant) {
  Print first = fptest::Impression(finger, rng, {2, 1, 0, 1, 0, 0});
  if (variant & 1) first.histogram = {100, 0, 0, 0, 0, 0, 0};
  if (variant & 2) {
    first.minutiae.resize(std::min<size_t>(first.minutiae.size(), 4 + variant));
    const Print noise = fptest::RandomFinger(rng, 10, false);
    first.minutiae.insert(first.minutiae.end(), noise.minutiae.begin(), noise.minutiae.end());
  }
  return fptest::Template(PackRecord(first), PackRecord(fptest::Impression(finger, rng, {-3, 0, 1, 1, 2, 0})));
}

std::array<uint8_t, 256> ProbeOf(const Print& finger, std::mt19937& rng) {
  return fptest::Feature(PackRecord(fptest::Impression(finger, rng, {6, 2, 1, 1, 3, 2})));
}

Print WithClass(Print p, int cls) {
  p.patternClass = cls;
  return p;
}

int Search(const Database& db, const std::array<uint8_t, 256>& probe, int level = kLevel) {
  return zv::SearchUsers(db.bytes.data(), db.size(), probe.data(), level, 55, 32, 15, 28);
}

// The same passes written out plainly on the 1:1 scorers: a fresh probe
// cache for every pre-score (trimmed once a detailed score has reached its
// pairing), decisions through ScoreQuick and ScoreDetailed with the probe as
// the reference print.
int ReferenceSearch(const Database& db, const uint8_t* probe, int level) {
  auto check = std::make_unique<zv::ProbeCache>();
  if (!zv::PrepareProbeCache(probe, *check)) return -2;
  bool trimmed = false;
  const auto fresh = [&] {
    auto cache = std::make_unique<zv::ProbeCache>();
    zv::PrepareProbeCache(probe, *cache);
    if (trimmed) zv::TrimProbeRelations(*cache);
    return cache;
  };
  const auto decide = [&](int t) {
    const uint8_t* mb = db.at(t);
    return zv::DecideWithScorers(
        mb, mb + 128, zv::LevelThreshold(level), 15, [&](const uint8_t* r) { return zv::ScoreQuick(probe, r); },
        [&](const uint8_t* r) {
          zv::MinutiaSet loaded;
          if (zv::LoadDetailedSet(r, loaded, 28)) trimmed = true;
          return zv::ScoreDetailed(probe, r, 55, 28);
        });
  };

  static const int kOrder[5][5] = {{0, 1, 3, 2, 4}, {1, 0, 3, 2, 4}, {2, 0, 4, 1, 3}, {3, 0, 4, 1, 2}, {4, 0, 3, 2, 1}};
  const auto classOf = [](const uint8_t* r) { return (r[18] >> 4) <= 4 ? r[18] >> 4 : 0; };
  std::vector<int> order;
  for (int cls : kOrder[classOf(probe)]) {
    for (int t = 0; t < db.size(); ++t) {
      if (classOf(db.at(t)) == cls) order.push_back(t);
    }
  }

  std::vector<std::pair<int, int>> list;  // (pre-score, index), best first, at most 32
  const auto insert = [&](int score, int t) {
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first <= score; });
    list.insert(at, {score, t});
    if (list.size() > 32) list.pop_back();
  };
  for (int t : order) {
    const int m = zv::PreScoreCandidate(*fresh(), db.at(t), 55);
    if (m > 40 && decide(t)) return t;
    if (m > 0) insert(m, t);
  }
  for (const auto& e : list) {
    if (decide(e.second)) return e.second;
  }
  std::vector<int> decided;
  for (const auto& e : list) decided.push_back(e.second);
  list.clear();
  for (int t : order) {
    const int f = zv::PreScoreTemplate(*fresh(), db.at(t), 55);
    if (f > 40 && decide(t)) return t;
    if (f > 0) insert(f, t);
  }
  for (const auto& e : list) {
    if (std::find(decided.begin(), decided.end(), e.second) == decided.end() && decide(e.second)) return e.second;
  }
  return -1;
}

TEST(Search, EmptyDatabaseAndRefusedProbe) {
  std::mt19937 rng(1);
  const auto probe = ProbeOf(fptest::RandomFinger(rng, 20, true), rng);
  const Database empty;
  EXPECT_EQ(zv::SearchUsers(nullptr, 0, probe.data(), kLevel, 55, 32, 15, 28), -1);
  auto bad = probe;
  bad[3] ^= 1;
  EXPECT_EQ(zv::SearchUsers(nullptr, 0, bad.data(), kLevel, 55, 32, 15, 28), -2);
  EXPECT_EQ(zv::SearchUsers(nullptr, -1, probe.data(), kLevel, 55, 32, 15, 28), -3);
}

TEST(Search, ClassOfARecord) {
  uint8_t record[128] = {};
  const struct {
    uint8_t byte18;
    int cls;
  } cases[] = {{0x00, 0}, {0x21, 2}, {0x42, 4}, {0x50, 0}, {0xF2, 0}};
  for (const auto& c : cases) {
    record[18] = c.byte18;
    EXPECT_EQ(zv::SearchClass(record), c.cls) << int{c.byte18};
  }
}

// A new entry goes before equal pre-scores; a list full of higher ones
// takes nothing; the last entry drops out.
TEST(Search, CandidateListOrder) {
  int scores[3], indices[3];
  zv::CandidateList list(scores, indices, 3);
  using Entries = std::vector<std::pair<int, int>>;
  const auto entries = [&] {
    Entries out;
    for (int k = 0; k < list.size(); ++k) out.push_back({list.score(k), list.index(k)});
    return out;
  };
  const struct {
    int score, index;
    Entries after;
  } steps[] = {
      {50, 1, {{50, 1}, {0, 0}, {0, 0}}},
      {60, 2, {{60, 2}, {50, 1}, {0, 0}}},
      {50, 3, {{60, 2}, {50, 3}, {50, 1}}},
      {40, 4, {{60, 2}, {50, 3}, {50, 1}}},
      {70, 5, {{70, 5}, {60, 2}, {50, 3}}},
  };
  for (const auto& step : steps) {
    list.insert(step.score, step.index);
    EXPECT_EQ(entries(), step.after) << step.score << "/" << step.index;
  }
  list.remove(1);
  EXPECT_EQ(entries(), (Entries{{70, 5}, {0, 2}, {50, 3}}));
  list.clear();
  EXPECT_EQ(entries(), (Entries{{0, 0}, {0, 0}, {0, 0}}));
}

TEST(Search, FindsTheGenuineTemplateAmongStrangers) {
  std::mt19937 rng(2);
  const Print finger = fptest::RandomFinger(rng, 22, true);
  Database db;
  for (int k = 0; k < 60; ++k) db.add(TemplateOf(fptest::RandomFinger(rng, 22, k % 3 != 0), rng));
  std::vector<uint8_t> genuine(256);
  const auto mb = TemplateOf(finger, rng);
  db.bytes.insert(db.bytes.begin() + 256 * 37, mb.begin(), mb.end());
  EXPECT_EQ(Search(db, ProbeOf(finger, rng)), 37);
  EXPECT_EQ(Search(db, ProbeOf(fptest::RandomFinger(rng, 22, true), rng)), -1);
}

// A probe of class 2 visits class-2 templates first, so a genuine template of
// that class wins over an earlier genuine one of class 0.
TEST(Search, VisitsTheProbesClassFirst) {
  std::mt19937 rng(3);
  const Print finger = fptest::RandomFinger(rng, 22, true);
  Database db;
  db.add(TemplateOf(WithClass(fptest::RandomFinger(rng, 22, true), 2), rng));
  db.add(TemplateOf(WithClass(finger, 0), rng));
  db.add(TemplateOf(WithClass(finger, 2), rng));
  EXPECT_EQ(Search(db, ProbeOf(WithClass(finger, 2), rng)), 2);
  EXPECT_EQ(Search(db, ProbeOf(WithClass(finger, 0), rng)), 1);
  EXPECT_EQ(Search(db, ProbeOf(WithClass(finger, 4), rng)), 1) << "class 4 visits 4, then 0";
}

// With at most one singular point per print the choice never falls on a
// point the probe lacks, the one place where the two differ.
TEST(Search, CachedScorersEqualTheOneToOneScorers) {
  std::mt19937 rng(4);
  for (int round = 0; round < 60; ++round) {
    const Print finger = fptest::RandomFinger(rng, 10 + round % 18, round % 4 != 0);
    const auto probe = ProbeOf(finger, rng);
    auto cache = std::make_unique<zv::ProbeCache>();
    ASSERT_TRUE(zv::PrepareProbeCache(probe.data(), *cache));
    for (int k = 0; k < 6; ++k) {
      const Record other = k % 2 == 0 ? PackRecord(fptest::Impression(finger, rng, {k * 3 - 8, k - 3, 1, 1, 2, 2}))
                                      : PackRecord(fptest::RandomFinger(rng, 22, k != 3));
      EXPECT_EQ(zv::ScoreQuickCached(*cache, other.data()), zv::ScoreQuick(probe.data(), other.data()));
      EXPECT_EQ(zv::ScoreDetailedCached(*cache, other.data(), 55, 28),
                zv::ScoreDetailed(probe.data(), other.data(), 55, 28));
    }
  }
}

// The probe has one singular point; the template's point that resembles it
// is unreliable, so the choice falls on the probe's absent second point. The
// probe's table for it is empty: no alignment, where the 1:1 scorer builds
// one about a point at the origin.
TEST(Search, CachedQuickScorerHasNoTableForAnAbsentPoint) {
  std::mt19937 rng(12);
  Print probePrint = fptest::RandomFinger(rng, 20, false);
  Print templatePrint = probePrint;
  probePrint.singular = {{50, 60, 8, 8}};
  templatePrint.singular = {{1, 1, 15, 16}, {50, 60, 0, 1}};
  const Record probeRecord = PackRecord(probePrint);
  const Record templateRecord = PackRecord(templatePrint);
  auto cache = std::make_unique<zv::ProbeCache>();
  ASSERT_TRUE(zv::PrepareProbeCache(fptest::Feature(probeRecord).data(), *cache));
  ASSERT_EQ(zv::ChooseSingularPair(cache->probe, [&] {
              zv::MinutiaSet t;
              zv::LoadQuickSet(templateRecord.data(), t);
              return t;
            }()).a,
            1);
  EXPECT_EQ(cache->polar[1].count, cache->probe.count);
  EXPECT_EQ(zv::ScoreQuickCached(*cache, templateRecord.data()), 0);
  EXPECT_GT(zv::ScoreQuick(probeRecord.data(), templateRecord.data()), 0);
}

// Four minutiae whose neighbours all lie more than 65 apart: before the first
// detailed score they meet the probe's long relations, after it none remain.
TEST(Search, LongProbeRelationsServeOnlyUntilTheFirstDetailedScore) {
  Print p;
  p.minutiae = {{5, 10, 30, 1, 4}, {100, 10, 120, 2, 4}, {5, 100, 210, 1, 4}, {100, 100, 300, 2, 4}};
  const Record r = PackRecord(p);
  const auto probe = fptest::Feature(r);
  auto cache = std::make_unique<zv::ProbeCache>();
  ASSERT_TRUE(zv::PrepareProbeCache(probe.data(), *cache));
  EXPECT_EQ(zv::PreScoreLocal(*cache, r.data(), 55), 25);
  zv::ScoreDetailedCached(*cache, r.data(), 55, 28);
  EXPECT_TRUE(cache->relationsTrimmed);
  EXPECT_EQ(zv::PreScoreLocal(*cache, r.data(), 55), 0);
}

TEST(Search, PassThreeFallsBackToTheSecondRecordAndHalvesLocalScores) {
  std::mt19937 rng(6);
  Print finger = fptest::RandomFinger(rng, 20, false);
  const auto probe = ProbeOf(finger, rng);
  auto cache = std::make_unique<zv::ProbeCache>();
  ASSERT_TRUE(zv::PrepareProbeCache(probe.data(), *cache));
  const Record genuine = PackRecord(fptest::Impression(finger, rng, {2, 0, 1, 1, 1, 0}));
  Record refused = genuine;
  refused[0] = 4;
  const int local = zv::PreScoreLocal(*cache, genuine.data(), 55);
  const int singular = zv::PreScoreSingular(*cache, genuine.data(), 55);
  ASSERT_GT(local, 1);
  EXPECT_EQ(zv::PreScoreCandidate(*cache, fptest::Template(refused, genuine).data(), 55), 0);
  EXPECT_EQ(zv::PreScoreTemplate(*cache, fptest::Template(refused, genuine).data(), 55),
            singular > 0 ? singular : local / 2);
}

TEST(Search, EqualsTheReferenceSearch) {
  std::mt19937 rng(8);
  for (int round = 0; round < 12; ++round) {
    std::vector<Print> fingers;
    for (int k = 0; k < 8; ++k) fingers.push_back(fptest::RandomFinger(rng, 14 + k, k % 3 != 0));
    Database db;
    for (int k = 0; k < 150; ++k) {
      const bool known = k % 19 == 0;
      const Print& f = known ? fingers[(k / 19) % fingers.size()] : fptest::RandomFinger(rng, 12 + k % 16, k % 2);
      const int poor = (k / 19) % 4;
      auto mb = known && poor != 0 ? PoorFirstRecordTemplate(WithClass(f, k % 6), rng, poor)
                                    : TemplateOf(WithClass(f, k % 6), rng, known ? k % 5 : 0);
      if (k % 23 == 0) mb[3] ^= 1;  // a damaged first record
      db.add(mb);
    }
    for (int p = 0; p < 3; ++p) {
      const Print& f = p == 2 ? fptest::RandomFinger(rng, 20, true) : fingers[(round + p) % fingers.size()];
      auto probe = ProbeOf(WithClass(f, (round + p) % 5), rng);
      const int level = (round + p) % 6;
      EXPECT_EQ(Search(db, probe, level), ReferenceSearch(db, probe.data(), level)) << round << "/" << p;
    }
  }
}

// Spread over threads, in blocks small enough that decisions fall inside
// them, the search gives exactly the index the calling thread alone gives:
// genuine and stranger probes, repeated templates (tied pre-scores, the first
// visited must win) and damaged ones.
TEST(Search, ThreadsGiveExactlyTheIndexOfTheCallingThreadAlone) {
  std::mt19937 rng(21);
  std::vector<Print> fingers;
  for (int k = 0; k < 8; ++k) fingers.push_back(fptest::RandomFinger(rng, 14 + k, k % 3 != 0));
  Database db;
  for (int k = 0; k < 200; ++k) {
    if (k % 9 == 8) {
      const std::vector<uint8_t> again(db.at(k / 3), db.at(k / 3) + 256);
      db.bytes.insert(db.bytes.end(), again.begin(), again.end());
      continue;
    }
    const bool known = k % 5 == 0;
    const Print& f = known ? fingers[(k / 5) % fingers.size()] : fptest::RandomFinger(rng, 12 + k % 16, k % 2);
    auto mb = known && k % 3 != 0 ? PoorFirstRecordTemplate(WithClass(f, k % 6), rng, 1 + k % 3)
                                  : TemplateOf(WithClass(f, k % 6), rng, known ? k % 5 : 0);
    if (k % 29 == 0) mb[3] ^= 1;  // a damaged first record
    db.add(mb);
  }
  const zv::SearchThreads spreads[] = {{2, 1}, {3, 4}, {8, 2}, {8, 64}, {0, 64}};
  for (int p = 0; p < 24; ++p) {
    const Print& f = p % 4 == 3 ? fptest::RandomFinger(rng, 20, true) : fingers[p % fingers.size()];
    const auto probe = ProbeOf(WithClass(f, p % 5), rng);
    const int level = p % 4 == 0 ? 90 : p % 6;
    const int alone = zv::SearchUsers(db.bytes.data(), db.size(), probe.data(), level, 55, 32, 15, 28, {1, 1});
    for (const zv::SearchThreads& spread : spreads) {
      EXPECT_EQ(zv::SearchUsers(db.bytes.data(), db.size(), probe.data(), level, 55, 32, 15, 28, spread), alone)
          << "probe " << p << ", " << spread.count << " threads, blocks of " << spread.blockPerThread;
    }
  }
}

// The walk over scores worked out ahead sees, for every k, the score it
// would have had if worked out just before its visit, on any number of
// threads and any block length: here visits flip what the scores depend on,
// and a visit ends the walk early.
TEST(Search, WalkOverScoresWorkedOutAheadSeesCurrentScores) {
  constexpr int kCount = 700;
  const auto walk = [&](int threads, int block) {
    zv::WorkerGroup group(threads);
    std::vector<int> ahead(kCount);
    std::atomic<int> phase{0};
    std::vector<std::pair<int, int>> seen;
    zv::WalkScoredAhead(
        &group, kCount, block, ahead.data(), [&](int k) { return k * 7 % 13 + 100 * phase.load(); },
        [&](int k, int score) {
          seen.push_back({k, score});
          if (k == 600) return zv::WalkStep::kStop;
          if (k % 97 == 5) {
            ++phase;
            return zv::WalkStep::kRescore;
          }
          return zv::WalkStep::kGoOn;
        });
    return seen;
  };
  const auto expected = walk(1, 1);
  ASSERT_EQ(expected.size(), 601u);
  for (int threads : {1, 2, 3, 8}) {
    for (int block : {1, 3, 64, 1000}) EXPECT_EQ(walk(threads, block), expected) << threads << " x " << block;
  }
}

}  // namespace
