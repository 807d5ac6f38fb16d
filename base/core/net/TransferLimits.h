#pragma once
// How long an HTTP or FTP transfer may wait, and how much a download into a
// stream may hold: the figures the public header gives, which tests shorten.
#include <chrono>
#include <cstdint>

namespace tq {

struct TransferLimits {
  std::chrono::milliseconds connect;  // for the connection to be made
  std::chrono::milliseconds idle;     // the window a transfer must move in (TrafficWatch.h)
  uint64_t streamBytes;               // body of a download into a stream
};

// The limits in force: the public header's unless a test changed them.
TransferLimits CurrentTransferLimits();

// Tests: transfers started from now on use these limits.
void SetTransferLimitsForTests(const TransferLimits& limits);
void ResetTransferLimitsForTests();

}  // namespace tq
