/*
 * Supplies the clock a recorder stamps by: the override a ScopedRecorderClock installed, or else
 * the steady clock in nanoseconds. Scopes nest under one lock, each putting back on destruction
 * the override it displaced.
 */
#include "capture/recorder/RecorderClock.h"

#include <chrono>
#include <mutex>

namespace tq::capture {
namespace {

std::mutex g_lock;
RecorderClock g_override;

uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

RecorderClock CurrentRecorderClock() {
  std::lock_guard<std::mutex> lock(g_lock);
  // An empty std::function converts to false, so with no scope alive the steady clock is handed
  // out.
  return g_override ? g_override : RecorderClock(SteadyNanoseconds);
}

ScopedRecorderClock::ScopedRecorderClock(RecorderClock clock) {
  std::lock_guard<std::mutex> lock(g_lock);
  previous_ = std::move(g_override);
  g_override = std::move(clock);
}

ScopedRecorderClock::~ScopedRecorderClock() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_override = std::move(previous_);
}

}  // namespace tq::capture
