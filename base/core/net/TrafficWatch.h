#pragma once
// Whether a transfer still moves. Counting only the gaps between bytes would
// let a peer that sends one byte every so often hold the caller for ever, so
// the rule looks at how much moved over the whole last window: less than a
// byte a second on average over it (silence, or a trickle) ends the transfer.
#include <chrono>
#include <cstdint>
#include <deque>

namespace tq {

class TrafficWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts a transfer at `now` with nothing moved yet; its first window
  // ends `window` later.
  void Start(std::chrono::milliseconds window, Clock::time_point now);

  // Takes the bytes moved so far (headers included, either way); false once
  // the last window moved too few of them.
  bool Moving(uint64_t moved, Clock::time_point now);

 private:
  struct Sample {
    Clock::time_point at;
    uint64_t moved;
  };
  std::chrono::milliseconds window_{0};
  uint64_t fewest_ = 1;  // bytes a window must move
  // Counts taken a fraction of a window apart: the oldest is the newest one
  // at least a window old, the count the last window is measured from.
  std::deque<Sample> samples_;
};

}  // namespace tq
