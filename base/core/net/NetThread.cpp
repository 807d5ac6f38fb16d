#include "core/net/NetThread.h"

#include <atomic>
#include <exception>

namespace tq {
namespace {

std::atomic<int> g_failingStarts{0};

// Takes one of the failures tests asked for, if any are left.
bool TakeFailure() {
  int left = g_failingStarts.load();
  while (left > 0 && !g_failingStarts.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

}  // namespace

bool StartNetThread(std::thread& thread, std::function<void()> body) {
  if (TakeFailure()) return false;
  try {
    thread = std::thread(std::move(body));
    return true;
  } catch (const std::exception&) {  // no thread, or no memory for its start
    return false;
  }
}

void FailNetThreadStartsForTests(int count) { g_failingStarts.store(count); }

}  // namespace tq
