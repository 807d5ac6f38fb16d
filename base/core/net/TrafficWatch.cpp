#include "core/net/TrafficWatch.h"

#include <algorithm>

namespace tq {
namespace {

constexpr uint64_t kFewestBytesPerSecond = 1;
// A window is measured from a count at most this fraction of it older than
// a window, and the samples kept stay this few.
constexpr int kSamplesPerWindow = 8;

}  // namespace

void TrafficWatch::Start(std::chrono::milliseconds window, Clock::time_point now) {
  window_ = window;
  fewest_ = std::max<uint64_t>(1, kFewestBytesPerSecond * static_cast<uint64_t>(window.count()) / 1000);
  samples_.assign(1, Sample{now, 0});
}

bool TrafficWatch::Moving(uint64_t moved, Clock::time_point now) {
  if (now - samples_.back().at >= window_ / kSamplesPerWindow) samples_.push_back({now, moved});
  const Clock::time_point windowStart = now - window_;
  while (samples_.size() > 1 && samples_[1].at <= windowStart) samples_.pop_front();
  // Not a whole window since the start yet.
  if (samples_.front().at > windowStart) return true;
  return moved - samples_.front().moved >= fewest_;
}

}  // namespace tq
