#pragma once
// A fixed group of threads that runs one job at a time over a range of
// indices, the calling thread taking part. Made and joined by one owner
// thread, which alone may call Run(); Run() returns once every index is done,
// so what the job reads stays unchanged meanwhile and what it writes is seen
// by the caller afterwards.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

class WorkerGroup {
 public:
  // `threads` counts the caller: 1 starts no helper. Fewer helpers run when
  // the system refuses more threads.
  explicit WorkerGroup(int threads);
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls job(k) once for every k in [begin, end), in chunks spread over the
  // group. The job must not throw.
  void Run(int begin, int end, const std::function<void(int)>& job);

 private:
  void HelperLoop();
  void TakeChunks();

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int busy_ = 0;  // helpers still on the current job
  // The current job, set under the mutex before the helpers wake; indices
  // are handed out through `next_`.
  const std::function<void(int)>* job_ = nullptr;
  int end_ = 0;
  int chunk_ = 1;
  std::atomic<int> next_{0};
};

}  // namespace zv

namespace zv {

// What a visit of WalkScoredAhead tells the walk.
enum class WalkStep { kGoOn, kStop, kRescore };

// Visits k = 0 .. n-1 in order with score(k), the scores worked out ahead on
// the group in blocks that start at `firstBlock` and double (few hand-overs
// for a long walk, little waste when it ends early), or one at a time on the
// calling thread without a group. visit(k, score) runs on the calling thread
// only; kStop ends the walk, kRescore says it changed what the scores depend
// on, so the rest of the block is scored again. The result is the one of
// scoring each k just before its visit. `ahead` holds n scores.
void WalkScoredAhead(WorkerGroup* workers, int n, int firstBlock, int* ahead, const std::function<int(int)>& score,
                     const std::function<WalkStep(int, int)>& visit);

}  // namespace zv
