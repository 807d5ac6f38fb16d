#include "WorkerGroup.h"

#include <algorithm>
#include <system_error>

namespace zv {
namespace {

constexpr int kLongestChunk = 32;

}  // namespace

WorkerGroup::WorkerGroup(int threads) {
  for (int k = 1; k < threads; ++k) {
    try {
      helpers_.emplace_back([this] { HelperLoop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkerGroup::~WorkerGroup() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerGroup::TakeChunks() {
  for (;;) {
    const int start = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (start >= end_) return;
    const int stop = std::min(end_, start + chunk_);
    for (int k = start; k < stop; ++k) (*job_)(k);
  }
}

void WorkerGroup::HelperLoop() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    TakeChunks();
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (--busy_ == 0) finished_.notify_one();
    }
  }
}

void WorkerGroup::Run(int begin, int end, const std::function<void(int)>& job) {
  if (begin >= end) return;
  if (helpers_.empty()) {
    for (int k = begin; k < end; ++k) job(k);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    job_ = &job;
    end_ = end;
    // Small chunks keep the threads evenly loaded; pre-scores vary in cost.
    // Capped, so that on a long range the threads still finish close
    // together: the last one runs on for at most a chunk, and the others
    // wait for it.
    chunk_ = std::clamp((end - begin) / (Threads() * 8), 1, kLongestChunk);
    next_.store(begin, std::memory_order_relaxed);
    busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  TakeChunks();
  std::unique_lock<std::mutex> hold(mutex_);
  finished_.wait(hold, [&] { return busy_ == 0; });
  job_ = nullptr;
}

}  // namespace zv

namespace zv {

void WalkScoredAhead(WorkerGroup* workers, int n, int firstBlock, int* ahead, const std::function<int(int)>& score,
                     const std::function<WalkStep(int, int)>& visit) {
  const bool parallel = workers && workers->Threads() > 1;
  const std::function<void(int)> job = [&](int k) { ahead[k] = score(k); };
  const auto scoreRange = [&](int from, int to) {
    if (parallel) {
      workers->Run(from, to, job);
    } else {
      for (int k = from; k < to; ++k) job(k);
    }
  };
  // Alone, one at a time: nothing is ever scored twice.
  int length = parallel ? std::max(firstBlock, 1) : 1;
  for (int k = 0; k < n;) {
    const int blockEnd = n - k > length ? k + length : n;
    scoreRange(k, blockEnd);
    for (; k < blockEnd; ++k) {
      const WalkStep step = visit(k, ahead[k]);
      if (step == WalkStep::kStop) return;
      if (step == WalkStep::kRescore) scoreRange(k + 1, blockEnd);
    }
    if (parallel) length = length > n / 2 ? n : length * 2;
  }
}

}  // namespace zv
