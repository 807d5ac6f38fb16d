#include "platform/EventHandOver.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {
namespace {
std::atomic<uint64_t> g_handovers{0};
// Threads posting at the same time meet in Qt's queue under a lock those
// tools cannot see either; posting under this one shows them that order.
std::mutex g_posting;
}  // namespace

void HandOverEvent(QObject* receiver, QEvent* event) {
  g_handovers.fetch_add(1, std::memory_order_release);
  std::lock_guard<std::mutex> lock(g_posting);
  QCoreApplication::postEvent(receiver, event);
}

void TakeEventHandOver() { (void)g_handovers.load(std::memory_order_acquire); }

}  // namespace platform
