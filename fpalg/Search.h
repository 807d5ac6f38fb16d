#pragma once
// 1:N identification: which of n templates belongs to the same finger as a
// probe feature. The probe is prepared once (ProbeCache); every template gets
// a cheap pre-score; the full decision runs only on templates with a high
// pre-score or among the best of a pass; templates of the probe's own pattern
// class are visited first.
//
// Here the probe is always the reference print A of the scorers and each
// template record the compared print B (the reverse of 1:1 matching).
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "DetailedMatcher.h"
#include "MinutiaSet.h"
#include "QuickMatcher.h"

namespace zv {

class WorkerGroup;

// Search results besides a template index.
constexpr int kSearchNoMatch = -1;
constexpr int kSearchBadProbe = -2;
constexpr int kSearchNoMemory = -3;

constexpr int kCandidateListSize = 32;
constexpr int kMaxCandidateListSize = 1024;

// Candidate list of the best pre-scores, highest first, over caller-owned
// arrays; an entry with pre-score 0 is empty.
class CandidateList {
 public:
  CandidateList(int* scores, int* indices, int size) : scores_(scores), indices_(indices), size_(size) { clear(); }

  void clear() {
    std::fill(scores_, scores_ + size_, 0);
    std::fill(indices_, indices_ + size_, 0);
  }

  // A new entry goes before entries of equal pre-score; the last drops out.
  void insert(int score, int index) {
    // Most templates of a long search score below the whole list: one look
    // at the last entry turns them away.
    if (scores_[size_ - 1] > score) return;
    int k = 0;
    while (k < size_ && scores_[k] > score) ++k;
    if (k == size_) return;
    for (int m = size_ - 1; m > k; --m) {
      scores_[m] = scores_[m - 1];
      indices_[m] = indices_[m - 1];
    }
    scores_[k] = score;
    indices_[k] = index;
  }

  int size() const { return size_; }
  int score(int k) const { return scores_[k]; }
  int index(int k) const { return indices_[k]; }
  void remove(int k) { scores_[k] = 0; }

 private:
  int* scores_;
  int* indices_;
  int size_;
};

// The probe prepared once per search. Lives in the search's work area and
// changes once: the first detailed scoring that reaches its pairing step
// drops every relation longer than the detailed reach (65) from `relations`,
// and every later reader of the rows sees only those.
struct ProbeCache {
  MinutiaSet probe;
  CompactRelationRows relations;  // reach 255 until trimmed, other index filled
  uint8_t relationStart[kSetCapacity][kDistanceIndexSize] = {};
  // About each of the probe's singular points, decreasing distance; an
  // absent point's table holds count zero features.
  PolarTable polar[2];
  DistanceIndex polarIndex[2];
  bool relationsTrimmed = false;
};

// False when the probe record is refused.
bool PrepareProbeCache(const uint8_t* probeRecord, ProbeCache& cache);

// Drops the probe relations beyond the detailed reach (once; later calls do
// nothing). The first ScoreDetailedCached that reaches pairing does this.
void TrimProbeRelations(ProbeCache& cache);

// Scorers with the cached probe as A and a template record as B.
int16_t ScoreQuickCached(const ProbeCache& cache, const uint8_t* templateRecord);
int16_t ScoreDetailedCached(ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance,
                            int minutiaLimit);

// Pre-scores 0..100 of one template record.
int PreScoreSingular(const ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance);
int PreScoreLocal(const ProbeCache& cache, const uint8_t* templateRecord, int directionTolerance);
// Pass 1 and pass 3 pre-scores of a whole 256-byte template.
int PreScoreCandidate(const ProbeCache& cache, const uint8_t* templateData, int directionTolerance);
int PreScoreTemplate(const ProbeCache& cache, const uint8_t* templateData, int directionTolerance);

// The 1:1 decision steps with the cached scorers, on a cache whose relations
// are trimmed already: it only reads the cache, so any thread may decide. A
// decision on an untrimmed cache gives the same answer (the quick scorer
// never reads the relations) and trims it exactly when it scores a record in
// detail, which `reachesPairing` reports.
struct UserDecision {
  bool accepted = false;
  bool reachesPairing = false;
};
UserDecision DecideUserMatchTrimmed(const ProbeCache& trimmed, const uint8_t* templateData, int level,
                                    int directionTolerance, int stopScore, int minutiaLimit);

// Pattern class (0..4) of a record as the search buckets it.
int SearchClass(const uint8_t* record);

// How a search spreads its work over threads. The result never depends on
// it: the templates' classes, and pre-scores with the decisions they call
// for, are worked out ahead in blocks, in parallel; the calling thread alone
// takes them in visiting order, keeps the candidate list and the probe cache;
// when a decision changes the cache (the trim), the rest of the block is
// scored again. Blocks double in length along the walk.
constexpr int kParallelSearchMinimum = 512;
struct SearchThreads {
  int count = 0;            // 0: one per usable CPU; the calling thread alone below kParallelSearchMinimum
  int blockPerThread = 64;  // templates per thread in the first block scored ahead
};

// The threads a search of n templates runs on, the calling thread included:
// threads.count when set, else one per CPU the process may use (its affinity
// mask and CPU quota), never more than n.
int SearchThreadCount(int n, const SearchThreads& threads);

// Templates: n x 256 bytes back to back; probe: 256 bytes of which the first
// 128 are read. Returns the 0-based index of the accepted template, or one of
// the kSearch codes above.
int SearchUsers(const uint8_t* templates, int n, const uint8_t* probe, int level, int directionTolerance,
                int listSize, int stopScore, int minutiaLimit, SearchThreads threads = {});

// The same on a group the caller made and may have used before (one set of
// threads for a whole call, decoding included); null for the calling thread
// alone.
int SearchUsersOn(WorkerGroup* workers, const uint8_t* templates, int n, const uint8_t* probe, int level,
                  int directionTolerance, int listSize, int stopScore, int minutiaLimit, int blockPerThread = 64);

}  // namespace zv
