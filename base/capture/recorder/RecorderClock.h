#pragma once
// The monotonic clock the recorder stamps video frames by. Tests replace it
// to place frames at exact times.
#include <cstdint>
#include <functional>

namespace tq::capture {

using RecorderClock = std::function<uint64_t()>;  // nanoseconds, never going back

// The clock a recorder opened now takes: the system's monotonic clock, or
// the one a ScopedRecorderClock installed.
RecorderClock CurrentRecorderClock();

class ScopedRecorderClock {
 public:
  explicit ScopedRecorderClock(RecorderClock clock);
  ~ScopedRecorderClock();
  ScopedRecorderClock(const ScopedRecorderClock&) = delete;
  ScopedRecorderClock& operator=(const ScopedRecorderClock&) = delete;

 private:
  RecorderClock previous_;
};

}  // namespace tq::capture
