#pragma once
// Large pictures worked on in horizontal stripes by a few threads at once:
// a live 8-megapixel frame is binarised every pass of the document worker.
// Plain threads, started and joined per call, so that every hand-over is
// one the thread checker can see.
#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/UsableCpus.h"

namespace tq {

// How many stripes a picture of `bytes` bytes is worth: one below 4 MB,
// else up to four (never more than the CPUs the process may use).
inline int StripeCountFor(int64_t bytes) {
  constexpr int64_t kWorthSplitting = int64_t{4} << 20;
  if (bytes < kWorthSplitting) return 1;
  return std::min(4, platform::UsableCpuCount());
}

// Calls work(stripe, firstRow, endRow) for `stripes` consecutive row ranges
// covering 0..rows, the first on the calling thread, and returns once all are
// done. A stripe whose thread cannot be started runs on the calling thread.
template <typename Work>
void ForEachRowStripe(int32_t rows, int stripes, const Work& work) {
  stripes = std::max(1, std::min<int>(stripes, std::max(rows, 1)));
  auto first = [&](int s) { return static_cast<int32_t>(int64_t{rows} * s / stripes); };
  std::vector<std::thread> helpers;
  for (int s = 1; s < stripes; ++s) {
    try {
      helpers.emplace_back(work, s, first(s), first(s + 1));
    } catch (const std::system_error&) {
      work(s, first(s), first(s + 1));
    }
  }
  work(0, first(0), first(1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace tq
