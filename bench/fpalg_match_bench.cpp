// zvCapacitiveAlg matching: 1:1 decisions through the Base64 export (the way
// the SDK calls it), 1:N search time per template on one thread and on every
// CPU the process may use, the same through both 1:N exports (text decoding
// included; their threads follow the CPUs the process may use, so
// bench/compare.sh runs them under taskset), and the exhaustive 1:1 loop the
// search stands in for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Api.h"
#include "Decision.h"
#include "Record.h"
#include "Search.h"
#include "SyntheticPrints.h"

namespace {

struct Pair {
  std::string templateText;
  std::string featureText;
};

std::string Base64(const std::array<uint8_t, 256>& bytes) { return fptest::TextBase64(bytes.data(), bytes.size()); }

// kind 0 genuine, 1 impostor, 2 genuine without singular points.
std::vector<Pair> MakePairs(int kind, int count) {
  std::mt19937 rng(100 + kind);
  std::vector<Pair> pairs;
  for (int k = 0; k < count; ++k) {
    const fptest::Print finger = fptest::RandomFinger(rng, 18 + k % 9, kind != 2);
    const fptest::Print other = kind == 1 ? fptest::RandomFinger(rng, 22, true) : finger;
    const auto mb = fptest::Template(fptest::PackRecord(fptest::Impression(finger, rng, {4, 1, 0, 1, 2, 1})),
                                     fptest::PackRecord(fptest::Impression(finger, rng, {-5, 0, 2, 1, 2, 1})));
    const auto feature = fptest::Feature(fptest::PackRecord(fptest::Impression(other, rng, {9, -2, 1, 2, 4, 3})));
    pairs.push_back({Base64(mb), Base64(feature)});
  }
  return pairs;
}

void BM_Decision(benchmark::State& state, int kind) {
  const std::vector<Pair> pairs = MakePairs(kind, 64);
  size_t k = 0;
  int matches = 0;
  for (auto _ : state) {
    const Pair& p = pairs[k++ % pairs.size()];
    const int32_t r = zv::FingerMatchBase64(p.templateText.c_str(), p.featureText.c_str(), 3);
    matches += r == 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["decisions_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
  state.counters["match_rate"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_Decision, genuine, 0);
BENCHMARK_CAPTURE(BM_Decision, impostor, 1);
BENCHMARK_CAPTURE(BM_Decision, no_singular_point, 2);

struct Database {
  std::vector<uint8_t> templates;
  std::string texts512;     // the templates as the exports take them
  std::string textsBase64;
  std::array<uint8_t, 256> strangerProbe{};  // matches nothing: every pass runs
  std::array<uint8_t, 256> lastProbe{};      // matches the last template
  int n = 0;
};

// distinct: 0 every template a print of its own; else the templates are
// copies of that many prints in turn, as a database holding the same few
// fingers many times over.
const Database& DatabaseOf(int n, int distinct = 0) {
  static std::map<std::pair<int, int>, std::unique_ptr<Database>> cache;
  auto& slot = cache[{n, distinct}];
  if (slot) return *slot;
  slot = std::make_unique<Database>();
  Database& db = *slot;
  db.n = n;
  db.templates.reserve(static_cast<size_t>(n) * 256);
  std::mt19937 rng(7);
  fptest::Print last;
  const int made = distinct > 0 ? std::min(distinct, n) : n;
  for (int k = 0; k < made; ++k) {
    last = fptest::RandomFinger(rng, 16 + k % 12, k % 4 != 0);
    const auto mb = fptest::Template(fptest::PackRecord(fptest::Impression(last, rng, {3, 1, 0, 1, 2, 1})),
                                     fptest::PackRecord(fptest::Impression(last, rng, {-3, 0, 1, 1, 2, 1})));
    db.templates.insert(db.templates.end(), mb.begin(), mb.end());
  }
  for (int k = made; k < n; ++k) {
    const size_t from = static_cast<size_t>(k % made) * 256;
    db.templates.insert(db.templates.end(), db.templates.begin() + from, db.templates.begin() + from + 256);
  }
  db.strangerProbe = fptest::Feature(fptest::PackRecord(fptest::RandomFinger(rng, 22, true)));
  db.lastProbe = fptest::Feature(fptest::PackRecord(fptest::Impression(last, rng, {6, 1, 1, 1, 3, 2})));
  db.texts512 = fptest::Text512(db.templates.data(), db.templates.size());
  db.textsBase64.reserve(static_cast<size_t>(n) * zv::kBase64TextSize);
  for (int k = 0; k < n; ++k) db.textsBase64 += fptest::TextBase64(db.templates.data() + 256 * static_cast<size_t>(k), 256);
  return db;
}

// threads: 1 the calling thread alone, 0 one per CPU the process may use;
// distinct as for DatabaseOf.
void BM_Search(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool stranger = state.range(1) == 0;
  const zv::SearchThreads threads{static_cast<int>(state.range(2))};
  const Database& db = DatabaseOf(n, static_cast<int>(state.range(3)));
  const auto& probe = stranger ? db.strangerProbe : db.lastProbe;
  int result = 0;
  for (auto _ : state) {
    result = zv::SearchUsers(db.templates.data(), n, probe.data(), 3, 55, zv::kCandidateListSize, 15, 28, threads);
    benchmark::DoNotOptimize(result);
  }
  state.counters["time_per_template"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["result"] = result;
  // What the search holds besides the caller's templates: lists and their
  // decisions, the probe cache and its trimmed copy, the visiting order, the
  // templates' classes and the pre-scores and decisions worked out ahead.
  state.counters["search_bytes"] = static_cast<double>(
      zv::kCandidateListSize * (3 * sizeof(int) + sizeof(zv::UserDecision)) + 2 * sizeof(zv::ProbeCache) +
      n * (2 * sizeof(int) + sizeof(zv::UserDecision) + 1));
  state.counters["template_bytes"] = static_cast<double>(db.templates.size());
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {1, 0}, {0, 20}})
    ->ArgNames({"n", "genuine", "threads", "distinct"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 1:N through an export, the way callers search: the templates as one text
// (decoding included), a probe that matches nothing; threads as the process's
// CPUs allow.
void BM_UsersMatch(benchmark::State& state, bool base64) {
  const int n = static_cast<int>(state.range(0));
  const Database& db = DatabaseOf(n, static_cast<int>(state.range(1)));
  const std::string& texts = base64 ? db.textsBase64 : db.texts512;
  const std::string probe = base64 ? fptest::TextBase64(db.strangerProbe.data(), 256)
                                   : fptest::Text512(db.strangerProbe.data(), 256);
  int32_t result = 0;
  for (auto _ : state) {
    result = base64 ? zv::FingerUsersMatchBase64(texts.c_str(), n, probe.c_str(), 3)
                    : zv::FingerUsersMatch512(texts.c_str(), n, probe.c_str(), 3);
    benchmark::DoNotOptimize(result);
  }
  // Counters BM_Search has too: one CSV holds both.
  state.counters["time_per_template"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["result"] = result;
}
BENCHMARK_CAPTURE(BM_UsersMatch, text512, false)
    ->ArgsProduct({{100000}, {0, 20}})
    ->ArgNames({"n", "distinct"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UsersMatch, base64, true)
    ->ArgsProduct({{100000}, {0, 20}})
    ->ArgNames({"n", "distinct"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What the search saves: a full 1:1 decision against every template, on one
// thread, with the probe that matches nothing.
void BM_ExhaustiveDecisions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Database& db = DatabaseOf(n);
  int matches = 0;
  for (auto _ : state) {
    for (int k = 0; k < n; ++k)
      matches += zv::DecideMatch(db.templates.data() + static_cast<size_t>(k) * 256, db.strangerProbe.data(), 3, 55,
                                 15, 28);
  }
  benchmark::DoNotOptimize(matches);
  state.counters["time_per_template"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExhaustiveDecisions)->Arg(10000)->ArgName("n")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
