#include "platform/EventHandOver.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdint>

namespace platform {
namespace {
std::atomic<uint64_t> g_handovers{0};
}  // namespace

void HandOverEvent(QObject* receiver, QEvent* event) {
  g_handovers.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(receiver, event);
}

void TakeEventHandOver() { (void)g_handovers.load(std::memory_order_acquire); }

}  // namespace platform
