/*
 * Holds the connect, idle and stream limits in atomics seeded from the public header's figures.
 * CurrentTransferLimits reads them for each transfer, and the test setters overwrite or restore
 * them.
 */
#include "core/net/TransferLimits.h"

#include <atomic>

#include "TqBase.h"

namespace tq {
namespace {

// Widened to 64 bits before the multiply, so n seconds become n*1000 milliseconds without int
// overflow.
constexpr int64_t kConnectMs = int64_t{TQ_TRANSFER_CONNECT_SECONDS} * 1000;
constexpr int64_t kIdleMs = int64_t{TQ_TRANSFER_IDLE_SECONDS} * 1000;
constexpr uint64_t kStreamBytes = TQ_STREAM_DOWNLOAD_LIMIT;

// Each read on its own: a test sets them before it starts transfers.
std::atomic<int64_t> g_connectMs{kConnectMs};
std::atomic<int64_t> g_idleMs{kIdleMs};
std::atomic<uint64_t> g_streamBytes{kStreamBytes};

}  // namespace

TransferLimits CurrentTransferLimits() {
  return {std::chrono::milliseconds(g_connectMs.load()), std::chrono::milliseconds(g_idleMs.load()),
          g_streamBytes.load()};
}

void SetTransferLimitsForTests(const TransferLimits& limits) {
  g_connectMs.store(limits.connect.count());
  g_idleMs.store(limits.idle.count());
  g_streamBytes.store(limits.streamBytes);
}

void ResetTransferLimitsForTests() {
  // Restores exactly the figures the atomics started with.
  SetTransferLimitsForTests({std::chrono::milliseconds(kConnectMs), std::chrono::milliseconds(kIdleMs), kStreamBytes});
}

}  // namespace tq
