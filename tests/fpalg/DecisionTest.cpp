/*
 * Checks the match decision layer. It covers how a security level maps to a score threshold and
 * how the two-stage verdict combines quick and detailed scores, using scripted scorers so that the
 * number of detailed calls can be counted. It also checks how three enrolment records are cut down
 * to a template of the two best-quality 128-byte records, and one-to-one decisions against such
 * templates. Records come from fptest's synthetic prints with fixed seeds, so every run sees the
 * same bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Decision.h"
#include "Record.h"
#include "SyntheticPrints.h"

namespace {

using fptest::PackRecord;
using fptest::Print;
using fptest::Record;

TEST(Decision, LevelThresholds) {
  const struct {
    int level, threshold;
  } cases[] = {{1, 30}, {2, 40}, {3, 50}, {4, 60}, {5, 70},  {10, 10}, {55, 55},
               {100, 100}, {0, 50}, {6, 50}, {9, 50}, {101, 50}, {-1, 50}};
  // The table expects levels 1 to 5 to step from 30 to 70 in tens and levels 10 to 100 to be used
  // as they are. Every other level, including 0, 6 to 9, 101 and -1, falls back to 50.
  for (const auto& c : cases) EXPECT_EQ(zv::LevelThreshold(c.level), c.threshold) << c.level;
}

// Scores are given per template record: quick for R1 and R2, detailed for R1
// and R2. The records themselves only name which is which.
struct Scores {
  int quick1, quick2, detailed1, detailed2;
};

struct DecisionRun {
  bool verdict = false;
  int detailedCalls = 0;
};

DecisionRun Decide(const Scores& s, int threshold) {
  // The records are one-byte dummies that the lambdas tell apart only by address, so the decision
  // must hand the scorers the same pointers it was given.
  static const uint8_t r1[1] = {}, r2[1] = {};
  DecisionRun run;
  // detailedCalls counts the detailed scorer's calls, which shows whether the second record was
  // tried.
  run.verdict = zv::DecideWithScorers(
      r1, r2, threshold, zv::kStopScore, [&](const uint8_t* r) { return r == r1 ? s.quick1 : s.quick2; },
      [&](const uint8_t* r) {
        ++run.detailedCalls;
        return r == r1 ? s.detailed1 : s.detailed2;
      });
  return run;
}

// Example: with scores {0, 0, 14, 100} at threshold 50, the detailed score of 14 on the first
// record ends the run after one call, so the second record's 100 is never seen. With 15 the run
// goes on and the 100 accepts after two calls.
TEST(Decision, VerdictCases) {
  const struct {
    const char* what;
    Scores scores;
    int threshold;
    bool verdict;
    int detailedCalls;
  } cases[] = {
      {"quick 100 on the second record alone", {0, 100, 0, 0}, 50, true, 0},
      {"quick 80 accepts", {80, -1, 0, 0}, 100, true, 0},
      {"quick 79 alone never accepts", {79, 79, 20, 20}, 60, false, 2},
      {"quick 79 confirmed by detailed 31", {79, 0, 31, 0}, 60, true, 1},
      {"detailed equal to the threshold", {0, 0, 50, 0}, 50, true, 1},
      {"best equal to T, detailed exactly 30", {60, 0, 30, 30}, 50, false, 2},
      {"best equal to T, detailed 31", {60, 0, 31, 0}, 50, true, 1},
      {"detailed 14 stops before the second record", {0, 0, 14, 100}, 50, false, 1},
      {"detailed 15 goes on to the second record", {0, 0, 15, 100}, 50, true, 2},
      {"no singular point leaves best at 0", {-1, -1, 40, 40}, 50, false, 2},
  };
  for (const auto& c : cases) {
    const DecisionRun run = Decide(c.scores, c.threshold);
    EXPECT_EQ(run.verdict, c.verdict) << c.what;
    EXPECT_EQ(run.detailedCalls, c.detailedCalls) << c.what;
  }
}

struct Enrolment {
  Record best, second, third;
};

// Three impressions of one finger at qualities 90, 70 and 50, so best, second and third are fixed
// by quality alone.
Enrolment ThreeTouches(uint32_t seed) {
  std::mt19937 rng(seed);
  const Print finger = fptest::RandomFinger(rng, 22, true);
  Print a = fptest::Impression(finger, rng, {2, 1, 0, 1, 1, 0});
  Print b = fptest::Impression(finger, rng, {-3, 0, 2, 1, 1, 0});
  Print c = fptest::Impression(finger, rng, {4, -2, 1, 1, 1, 0});
  a.quality = 90;
  b.quality = 70;
  c.quality = 50;
  return {PackRecord(a), PackRecord(b), PackRecord(c)};
}

std::vector<uint8_t> Block(const Record& a, const Record& b, const Record& c) {
  std::vector<uint8_t> block(a.begin(), a.end());
  block.insert(block.end(), b.begin(), b.end());
  block.insert(block.end(), c.begin(), c.end());
  return block;
}

TEST(Decision, TemplateKeepsTheTwoBestQualities) {
  const Enrolment e = ThreeTouches(21);
  uint8_t out[256];
  // The records go in as third, best, second. The output must still start with best and then
  // second, showing that selection goes by quality, not by position.
  ASSERT_TRUE(zv::SelectMbRecords(Block(e.third, e.best, e.second).data(), 3, out, 55));
  EXPECT_TRUE(std::equal(e.best.begin(), e.best.end(), out));
  EXPECT_TRUE(std::equal(e.second.begin(), e.second.end(), out + 128));
}

TEST(Decision, EqualQualitiesKeepTheirArgumentOrder) {
  Enrolment e = ThreeTouches(22);
  // Byte 2 holds the quality that PackRecord writes. Copying best's value into second and
  // resealing makes both 90, so only argument order can break the tie.
  e.second[2] = e.best[2];
  zv::WriteTzRecordSum(e.second.data());
  uint8_t out[256];
  ASSERT_TRUE(zv::SelectMbRecords(Block(e.second, e.best, e.third).data(), 3, out, 55));
  EXPECT_TRUE(std::equal(e.second.begin(), e.second.end(), out));
  EXPECT_TRUE(std::equal(e.best.begin(), e.best.end(), out + 128));
}

TEST(Decision, TemplateRefusals) {
  const Enrolment e = ThreeTouches(23);
  std::mt19937 rng(99);
  const Record stranger = [&] {
    Print p = fptest::RandomFinger(rng, 22, true);
    p.quality = 30;
    return PackRecord(p);
  }();
  // Each altered record is resealed, so the refusal comes from its content and not from a bad
  // checksum.
  const auto withByte = [](Record r, size_t at, uint8_t value) {
    r[at] = value;
    zv::WriteTzRecordSum(r.data());
    return r;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"lowest quality is another finger", Block(e.best, e.second, stranger)},
      {"a kept record with 9 minutiae", Block(e.best, withByte(e.second, 1, 9), e.third)},
      {"a kept record of quality 19", Block(e.best, withByte(e.second, 2, 19), withByte(e.third, 2, 10))},
  };
  for (const auto& c : cases) {
    uint8_t out[256];
    EXPECT_FALSE(zv::SelectMbRecords(c.block.data(), 3, out, 55)) << c.what;
  }
  uint8_t out[256];
  // A count of 1 is refused. With a count of 2, the stranger in third place is never read, so the
  // call succeeds.
  EXPECT_FALSE(zv::SelectMbRecords(Block(e.best, e.second, e.third).data(), 1, out, 55));
  EXPECT_TRUE(zv::SelectMbRecords(Block(e.best, e.second, stranger).data(), 2, out, 55))
      << "with two records no third is tested";
}

TEST(Decision, OneToOneOnTemplates) {
  const Enrolment e = ThreeTouches(24);
  std::mt19937 rng(124);
  const auto mb = fptest::Template(e.best, e.second);
  const Record stranger = PackRecord(fptest::RandomFinger(rng, 22, true));
  EXPECT_TRUE(zv::DecideMatch(mb.data(), e.third.data(), 3, 55, 15, 28));
  EXPECT_FALSE(zv::DecideMatch(mb.data(), stranger.data(), 3, 55, 15, 28));
  // A damaged second record never matches but does not stop the first.
  auto damaged = mb;
  // The offset 128 + 3 lands in the second record; the first record is left intact.
  damaged[128 + 3] ^= 1;
  EXPECT_TRUE(zv::DecideMatch(damaged.data(), e.third.data(), 3, 55, 15, 28));
}

}  // namespace
