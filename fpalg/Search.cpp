#include "Search.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Decision.h"
#include "Numeric.h"
#include "PairGeometry.h"
#include "Record.h"
#include "WorkerGroup.h"
#include "platform/UsableCpus.h"

namespace zv {
namespace {

constexpr int kProbeRelationReach = 255;
constexpr int kReliableSingularPoint = 8;
constexpr int kMaxHistogramDistance = 350;
constexpr int kMinCoreDistance = 25;
constexpr int kDecideAbove = 40;
constexpr int kClassCount = 5;

// Template class buckets in visiting order, by the probe's class.
constexpr int kClassVisitOrder[kClassCount][kClassCount] = {
    {0, 1, 3, 2, 4}, {1, 0, 3, 2, 4}, {2, 0, 4, 1, 3}, {3, 0, 4, 1, 2}, {4, 0, 3, 2, 1},
};

void BuildRelationStarts(ProbeCache& cache) {
  for (int i = 0; i < kSetCapacity; ++i) {
    const PairRelation* row = cache.relations.rows[i];
    BuildStartIndex(cache.relationStart[i], kDistanceIndexSize, cache.relations.counts[i],
                    [&](int p) { return static_cast<int>(row[p].distance); });
  }
}

// Relations of each template minutia to the next two in record order,
// wrapping round; a minutia met again as its own neighbour (three or fewer
// minutiae) gives an empty relation.
struct LocalRelations {
  PairRelation next[kSetCapacity][2] = {};
};

void BuildLocalRelations(const MinutiaSet& t, LocalRelations& local) {
  for (int i = 0; i < t.count; ++i) {
    for (int step = 1; step <= 2; ++step) {
      const int j = (i + step) % t.count;
      PairRelation r;
      if (j != i && ComputePairRelation(t.minutiae[i], t.minutiae[j], r, kProbeRelationReach)) {
        r.other = static_cast<uint8_t>(j);
        local.next[i][step - 1] = r;
      }
    }
  }
}

int CompareLocalStructure(const ProbeCache& cache, int i, const MinutiaSet& t, const PairRelation* relations) {
  const MinutiaSet& p = cache.probe;
  const PairRelation* row = cache.relations.rows[i];
  const uint8_t* start = cache.relationStart[i];
  const int largest = cache.relations.counts[i] > 0 ? row[0].distance : 0;
  int best = 0;
  for (int k = 0; k < 2; ++k) {
    const PairRelation& rel = relations[k];
    const int dT = rel.distance;
    if (dT == 0) continue;
    const int lo = std::max(dT - 4, 1);
    if (lo > largest) continue;
    const int roughnessT = t.minutiae[rel.other].roughness;
    // Without branches: whether a relation is alike is a coin toss to the
    // predictor. An alike one within the window always scores above 0.
    for (int q = start[dT + 4]; q < p.count && row[q].distance >= lo; ++q) {
      const PairRelation& r = row[q];
      const int a1 = AngleDiff(r.angleOne, rel.angleOne);
      const int a2 = AngleDiff(r.angleTwo, rel.angleTwo);
      const int rough = std::abs(p.minutiae[r.other].roughness - roughnessT);
      const bool alike = (a1 <= 30) & (a2 <= 30) & (rough <= 4);
      const int v = 100 - 2 * rough - 2 * std::abs(r.distance - dT) - (a1 + a2) / 2;
      best = std::max(best, alike ? v : 0);
    }
  }
  return best;
}

// A template's minutia directions and roughness side by side, for testing a
// probe minutia against all of them at once.
struct PairingLanes {
  alignas(16) int16_t direction[32] = {};
  alignas(16) int16_t roughness[32] = {};
  uint32_t withNeighbour = 0;  // bit j: minutia j has a neighbour to compare
};

void BuildPairingLanes(const MinutiaSet& t, const LocalRelations& local, PairingLanes& lanes) {
  for (int j = 0; j < t.count; ++j) {
    lanes.direction[j] = t.minutiae[j].direction;
    lanes.roughness[j] = t.minutiae[j].roughness;
    const bool hasNeighbour = (local.next[j][0].distance | local.next[j][1].distance) != 0;
    lanes.withNeighbour |= static_cast<uint32_t>(hasNeighbour) << j;
  }
}

// Bit j set when template minutia j may pair with the probe minutia: close
// in direction and roughness, with a neighbour to compare (one without
// compares as 0 and could never be the best). About one pair in ten passes,
// so a branch per pair mostly guesses wrong; the test runs without branches.
uint32_t PairableMinutiae(const SetMinutia& m, const PairingLanes& lanes, int tolerance) {
  // Directions differ by at most 180 the short way round.
  const int limit = std::clamp(tolerance, -1, 180);
#if defined(__SSE2__)
  const __m128i direction = _mm_set1_epi16(m.direction);
  const __m128i roughness = _mm_set1_epi16(m.roughness);
  const __m128i fullTurn = _mm_set1_epi16(360);
  const __m128i angleBound = _mm_set1_epi16(static_cast<int16_t>(limit + 1));
  const __m128i roughnessBound = _mm_set1_epi16(3);
  const __m128i zero = _mm_setzero_si128();
  const auto pairable8 = [&](int from) {
    const __m128i d = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.direction + from)), direction);
    const __m128i absD = _mm_max_epi16(d, _mm_sub_epi16(zero, d));
    const __m128i angle = _mm_min_epi16(absD, _mm_sub_epi16(fullTurn, absD));
    const __m128i r = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.roughness + from)), roughness);
    const __m128i absR = _mm_max_epi16(r, _mm_sub_epi16(zero, r));
    return _mm_and_si128(_mm_cmplt_epi16(angle, angleBound), _mm_cmplt_epi16(absR, roughnessBound));
  };
  const auto pairable16 = [&](int from) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(pairable8(from), pairable8(from + 8))));
  };
  return (pairable16(0) | pairable16(16) << 16) & lanes.withNeighbour;
#else
  uint32_t mask = 0;
  for (int j = 0; j < 32; ++j) {
    const bool pairable = (AngleDiff(m.direction, lanes.direction[j]) <= limit) &
                          (std::abs(m.roughness - lanes.roughness[j]) <= 2);
    mask |= static_cast<uint32_t>(pairable) << j;
  }
  return mask & lanes.withNeighbour;
#endif
}

void ListNeighbourCandidates(const ProbeCache& cache, const MinutiaSet& t, int tolerance, PairList& out) {
  static_assert(kSetCapacity <= 32, "one bit and one lane per template minutia");
  const MinutiaSet& p = cache.probe;
  LocalRelations local;
  BuildLocalRelations(t, local);
  PairingLanes lanes;
  BuildPairingLanes(t, local, lanes);
  out.count = 0;
  for (int i = 0; i < p.count; ++i) {
    int best = 0;
    int bestT = 0;
    for (uint32_t pairable = PairableMinutiae(p.minutiae[i], lanes, tolerance); pairable != 0;
         pairable &= pairable - 1) {
      const int j = __builtin_ctz(pairable);
      const int s = CompareLocalStructure(cache, i, t, local.next[j]);
      if (s > best) {
        best = s;
        bestT = j;
      }
    }
    if (best >= 70) out.append(static_cast<uint8_t>(i), static_cast<uint8_t>(bestT), static_cast<int16_t>(best));
  }
  DedupePairs(out);
}

int PreScoreFromTransform(const MinutiaSet& p, const MinutiaSet& t, const PairList& pairs,
                          const QuickTransform& transform) {
  const RotationQ q = RotationFactors(transform.rotation);
  int sum = 0;
  for (int k = 0; k < pairs.count; ++k) {
    const SetMinutia& mp = p.minutiae[pairs.pairs[k].a];
    const SetMinutia& mt = t.minutiae[pairs.pairs[k].b];
    const int x = ((mt.x * q.cosQ - mt.y * q.sinQ) >> 10) + transform.xShift;
    const int y = ((mt.x * q.sinQ + mt.y * q.cosQ) >> 10) + transform.yShift;
    int direction = mt.direction + transform.rotation;
    if (direction >= 360) direction -= 360;
    const int e = AngleDiff(direction, mp.direction);
    const int dx = x - mp.x;
    const int dy = y - mp.y;
    const int d = IntSqrt(dx * dx + dy * dy);
    if (d <= 10 && e <= 30) sum += (d <= 4 && e <= 8) ? 100 : 100 - 4 * d - 2 * e;
  }
  return std::min(sum / 16, 100);
}

int PreScoreFromCandidates(const MinutiaSet& p, const MinutiaSet& t, const PairList& candidates) {
  if (candidates.count < std::min<int>(p.count, 3)) return 0;
  QuickTransform transform;
  if (EstimateTransform(p, t, candidates, transform) == 0) return 0;
  return PreScoreFromTransform(p, t, candidates, transform);
}

int PeriodHistogramDistance(const MinutiaSet& p, const MinutiaSet& t) {
  int sum = 0;
  for (int k = 0; k < 7; ++k) {
    const int d = p.periodHistogram[k] - t.periodHistogram[k];
    sum += d * d;
  }
  return sum / 8;
}

template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

}  // namespace

// Once per search, before the first pairing: the detailed scorer only knows
// relations up to its reach.
void TrimProbeRelations(ProbeCache& cache) {
  if (cache.relationsTrimmed) return;
  TrimCompactRelationRows(cache.relations, cache.probe.count, kDetailedRelationReach);
  BuildRelationStarts(cache);
  cache.relationsTrimmed = true;
}

bool PrepareProbeCache(const uint8_t* probeRecord, ProbeCache& cache) {
  cache = ProbeCache{};
  if (!LoadQuickSet(probeRecord, cache.probe)) return false;
  const MinutiaSet& p = cache.probe;
  BuildCompactRelationRows(p, kProbeRelationReach, cache.relations);
  BuildRelationStarts(cache);
  // Only the probe's own points get a table. The choice of points can still
  // land on an absent second point (a template with two points, the better
  // one unlike the probe's); its table then stays as the cache starts out,
  // every feature zero, and yields no alignment rather than one about a
  // point that does not exist.
  for (int k = 0; k < 2; ++k) {
    if (k < p.singularCount) {
      ComputePolarFeatures(p, p.singular[k], cache.polar[k]);
      SortPolarFeatures(cache.polar[k]);
    } else {
      cache.polar[k].count = p.count;
    }
    BuildDistanceIndex(cache.polar[k], cache.polarIndex[k]);
  }
  return true;
}

int16_t ScoreQuickCached(const ProbeCache& cache, const uint8_t* templateRecord) {
  MinutiaSet t;
  if (!LoadQuickSet(templateRecord, t)) return 0;
  return ScoreQuickSets(cache.probe, t, cache.polar);
}

int16_t ScoreDetailedCached(ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance,
                            int minutiaLimit) {
  MinutiaSet t;
  if (!LoadDetailedSet(templateRecord, t, minutiaLimit)) return 0;
  TrimProbeRelations(cache);
  return ScoreDetailedSets(cache.probe, cache.relations, t, directionTolerance);
}

namespace {

// The singular-point pre-score of a loaded template record. `byNeighbours`
// says whether it paired minutiae by their neighbours, exactly as the local
// pre-score does.
int PreScoreSingularSet(const ProbeCache& cache, const MinutiaSet& t, int directionTolerance, bool& byNeighbours) {
  byNeighbours = false;
  const MinutiaSet& p = cache.probe;
  if (PeriodHistogramDistance(p, t) > kMaxHistogramDistance) return 0;
  const bool probeHasPoint = p.singularCount > 0;
  const bool templateHasPoint = t.singularCount > 0;
  if (probeHasPoint != templateHasPoint &&
      (p.coreDistance < kMinCoreDistance || t.coreDistance < kMinCoreDistance)) {
    return 0;
  }
  PairList candidates;
  if (p.singular[0].reliability >= kReliableSingularPoint && t.singular[0].reliability >= kReliableSingularPoint) {
    ListCandidatePairs(p, t, cache.polar, candidates, cache.polarIndex);
  } else {
    byNeighbours = true;
    ListNeighbourCandidates(cache, t, directionTolerance, candidates);
  }
  return PreScoreFromCandidates(p, t, candidates);
}

int PreScoreLocalSet(const ProbeCache& cache, const MinutiaSet& t, int directionTolerance) {
  PairList candidates;
  ListNeighbourCandidates(cache, t, directionTolerance, candidates);
  return PreScoreFromCandidates(cache.probe, t, candidates);
}

}  // namespace

int PreScoreSingular(const ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance) {
  MinutiaSet t;
  if (!LoadQuickSet(templateRecord, t)) return 0;
  bool byNeighbours;
  return PreScoreSingularSet(cache, t, directionTolerance, byNeighbours);
}

int PreScoreLocal(const ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance) {
  MinutiaSet t;
  if (!LoadQuickSet(templateRecord, t)) return 0;
  return PreScoreLocalSet(cache, t, directionTolerance);
}

int PreScoreCandidate(const ProbeCache& cache, const uint8_t* templateData, int directionTolerance) {
  return std::max(PreScoreSingular(cache, templateData, directionTolerance), 0);
}

int PreScoreTemplate(const ProbeCache& cache, const uint8_t* templateData, int directionTolerance) {
  for (const uint8_t* record : {templateData, templateData + kTzRecordSize}) {
    MinutiaSet t;
    if (!LoadQuickSet(record, t)) continue;
    bool byNeighbours;
    const int singular = PreScoreSingularSet(cache, t, directionTolerance, byNeighbours);
    if (singular > 0) return singular;
    // Pairing by neighbours again would give the same candidates and the
    // same zero.
    if (byNeighbours) continue;
    const int local = PreScoreLocalSet(cache, t, directionTolerance) / 2;
    if (local > 0) return local;
  }
  return 0;
}

UserDecision DecideUserMatchTrimmed(const ProbeCache& trimmed, const uint8_t* templateData, int level,
                                    int directionTolerance, int stopScore, int minutiaLimit) {
  UserDecision decision;
  decision.accepted = DecideWithScorers(
      templateData, templateData + kTzRecordSize, LevelThreshold(level), stopScore,
      [&](const uint8_t* record) { return ScoreQuickCached(trimmed, record); },
      [&](const uint8_t* record) -> int16_t {
        MinutiaSet t;
        if (!LoadDetailedSet(record, t, minutiaLimit)) return 0;
        decision.reachesPairing = true;
        return ScoreDetailedSets(trimmed.probe, trimmed.relations, t, directionTolerance);
      });
  return decision;
}

int SearchClass(const uint8_t* record) {
  const int cls = record[tz::kPattern] >> 4;
  return cls < kClassCount ? cls : 0;
}

int SearchThreadCount(int n, const SearchThreads& threads) {
  int count = threads.count;
  if (count <= 0) count = n < kParallelSearchMinimum ? 1 : platform::UsableCpuCount();
  return std::min(count, std::max(n, 1));
}

int SearchUsers(const uint8_t* templates, int n, const uint8_t* probe, int level, int directionTolerance,
                int listSize, int stopScore, int minutiaLimit, SearchThreads threads) {
  if (n < 0) return kSearchNoMemory;
  std::unique_ptr<WorkerGroup> workers;
  try {
    workers = std::make_unique<WorkerGroup>(SearchThreadCount(n, threads));
  } catch (const std::bad_alloc&) {
    return kSearchNoMemory;
  }
  return SearchUsersOn(workers.get(), templates, n, probe, level, directionTolerance, listSize, stopScore,
                       minutiaLimit, threads.blockPerThread);
}

int SearchUsersOn(WorkerGroup* workers, const uint8_t* templates, int n, const uint8_t* probe, int level,
                  int directionTolerance, int listSize, int stopScore, int minutiaLimit, int blockPerThread) {
  if (n < 0) return kSearchNoMemory;
  const int size = std::clamp(listSize, 1, kMaxCandidateListSize);
  const bool parallel = workers && workers->Threads() > 1;
  const int firstBlock = (workers ? workers->Threads() : 1) * std::max(blockPerThread, 1);
  auto scores = TryAllocate<int>(static_cast<size_t>(size));
  auto indices = TryAllocate<int>(static_cast<size_t>(size));
  auto saved = TryAllocate<int>(static_cast<size_t>(size));
  auto listed = TryAllocate<UserDecision>(static_cast<size_t>(size));
  auto cache = std::unique_ptr<ProbeCache>(new (std::nothrow) ProbeCache);
  auto trimmed = std::unique_ptr<ProbeCache>(new (std::nothrow) ProbeCache);
  auto order = TryAllocate<int>(static_cast<size_t>(n));
  auto ahead = TryAllocate<int>(static_cast<size_t>(std::max(n, 1)));
  auto verdicts = TryAllocate<UserDecision>(static_cast<size_t>(std::max(n, 1)));
  auto classes = TryAllocate<uint8_t>(static_cast<size_t>(n));
  if (!scores || !indices || !saved || !listed || !cache || !trimmed || !order || !ahead || !verdicts || !classes) {
    return kSearchNoMemory;
  }

  uint8_t probeRecord[kTzRecordSize];
  std::copy(probe, probe + kTzRecordSize, probeRecord);
  CandidateList list(scores.get(), indices.get(), size);
  if (!PrepareProbeCache(probeRecord, *cache)) return kSearchBadProbe;
  // Decisions read a copy trimmed from the start, so that they can be made
  // ahead on any thread; the calling thread's cache is trimmed when a
  // decision in visiting order would have trimmed it.
  *trimmed = *cache;
  TrimProbeRelations(*trimmed);

  const auto templateAt = [&](int index) { return templates + static_cast<size_t>(index) * kMbDataSize; };
  const auto decide = [&](int index) {
    return DecideUserMatchTrimmed(*trimmed, templateAt(index), level, directionTolerance, stopScore, minutiaLimit);
  };
  const auto runOver = [&](int end, const std::function<void(int)>& job) {
    if (parallel) {
      workers->Run(0, end, job);
    } else {
      for (int k = 0; k < end; ++k) job(k);
    }
  };

  // The visiting order: the templates bucketed by class in the probe's
  // order of classes, each bucket in index order. A counting sort; reading
  // each record's class is memory traffic, so the threads share it.
  {
    runOver(n, [&](int index) { classes[index] = static_cast<uint8_t>(SearchClass(templateAt(index))); });
    int counts[kClassCount] = {};
    for (int index = 0; index < n; ++index) ++counts[classes[index]];
    int bucketStart[kClassCount] = {};
    int next = 0;
    for (int cls : kClassVisitOrder[SearchClass(probeRecord)]) {
      bucketStart[cls] = next;
      next += counts[cls];
    }
    for (int index = 0; index < n; ++index) order[bucketStart[classes[index]]++] = index;
  }

  // What a decision in visiting order does to the calling thread's cache.
  const auto follow = [&](const UserDecision& decision) {
    if (decision.reachesPairing) TrimProbeRelations(*cache);
  };

  // A pre-scoring pass over the templates in visiting order decides at once
  // where the pre-score is high and lists the best; a deciding pass then
  // tries the listed ones, best first. Pre-scores are worked out ahead (in
  // parallel) with the probe cache as it stands, and where one is high, the
  // decision too; only a decision changes the cache, and then the rest of
  // the block is scored again.
  const auto preScoringPass = [&](auto preScore) {
    int found = kSearchNoMatch;
    WalkScoredAhead(
        workers, n, firstBlock, ahead.get(),
        [&](int k) {
          const int score = preScore(templateAt(order[k]));
          verdicts[k] = score > kDecideAbove ? decide(order[k]) : UserDecision{};
          return score;
        },
        [&](int k, int score) {
          const int index = order[k];
          bool cacheChanged = false;
          if (score > kDecideAbove) {
            const bool wasTrimmed = cache->relationsTrimmed;
            follow(verdicts[k]);
            if (verdicts[k].accepted) {
              found = index;
              return WalkStep::kStop;
            }
            cacheChanged = cache->relationsTrimmed != wasTrimmed;
          }
          if (score > 0) list.insert(score, index);
          return cacheChanged ? WalkStep::kRescore : WalkStep::kGoOn;
        });
    return found;
  };
  // The listed ones are decided together when there are threads to share
  // them (the first accepted in list order wins); alone, one at a time up to
  // the first accepted.
  const auto decidingPass = [&] {
    if (parallel) {
      workers->Run(0, size, [&](int k) { listed[k] = list.score(k) > 0 ? decide(list.index(k)) : UserDecision{}; });
    }
    for (int k = 0; k < size; ++k) {
      if (list.score(k) <= 0) continue;
      const UserDecision decision = parallel ? listed[k] : decide(list.index(k));
      follow(decision);
      if (decision.accepted) return list.index(k);
    }
    return kSearchNoMatch;
  };

  // Passes 1 and 2: the first record's singular-point pre-score.
  int found = preScoringPass([&](const uint8_t* t) { return PreScoreCandidate(*cache, t, directionTolerance); });
  if (found == kSearchNoMatch) found = decidingPass();
  if (found != kSearchNoMatch) return found;

  int savedCount = 0;
  for (int k = 0; k < size; ++k) {
    if (list.score(k) > 0) saved[savedCount++] = list.index(k);
  }
  list.clear();

  // Passes 3 and 4: the fuller pre-score over both records; what pass 2
  // decided already is not decided again.
  found = preScoringPass([&](const uint8_t* t) { return PreScoreTemplate(*cache, t, directionTolerance); });
  if (found != kSearchNoMatch) return found;
  for (int k = 0; k < size; ++k) {
    if (std::find(saved.get(), saved.get() + savedCount, list.index(k)) != saved.get() + savedCount) list.remove(k);
  }
  return decidingPass();
}

}  // namespace zv
