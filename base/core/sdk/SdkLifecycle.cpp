// Start-up and shut-down of the SDK. Calls are counted: only the first
// TqInitSdk and the last TqDeinitSdk do the work.
#include <atomic>

#include "TqBase.h"
#include "core/sdk/SdkState.h"

namespace tq {
namespace {
int g_initCount = 0;
std::atomic<uint32_t> g_flags{0};
}  // namespace

bool SdkInitialised() { return (g_flags.load(std::memory_order_acquire) & 1u) != 0; }

}  // namespace tq

extern "C" {

TQAPI TqResult TqInitSdk(void) {
  if (tq::g_initCount++ == 0) tq::g_flags.store(1u, std::memory_order_release);
  return TQ_OK;
}

TQAPI TqResult TqDeinitSdk(void) {
  if (--tq::g_initCount == 0) tq::g_flags.store(0u, std::memory_order_release);
  return TQ_OK;
}

TQAPI TqResult TqGetSdkCfgInfo(TqSdkCfgInfo* flags) {
  if (!flags) return TQ_E_BAD_ARGUMENT;
  *flags = tq::g_flags.load(std::memory_order_acquire);
  return TQ_OK;
}

}  // extern "C"
