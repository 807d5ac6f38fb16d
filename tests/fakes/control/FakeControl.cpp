#include "FakeControl.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct State {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const std::string>> values;
  std::deque<std::string> log;
  std::atomic<int> running{0};
  std::atomic<int64_t> overlaps{0};
  // Texts handed out stay alive until reset, even when replaced.
  std::deque<std::shared_ptr<const std::string>> retired;
};

// Never destroyed: a fake library that the process could not unload (a
// library another one binds a unique symbol of stays loaded) logs from its
// own destructors after every other static of the program is gone.
State& S() {
  static State& state = *new State;
  return state;
}

}  // namespace

void FakeReset(void) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.values.clear();
  s.log.clear();
  s.retired.clear();
  s.overlaps = 0;
}

void FakeSetText(const char* key, const char* value) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  auto& slot = s.values[key];
  if (slot) s.retired.push_back(slot);
  slot = std::make_shared<const std::string>(value ? value : "");
}

void FakeSetInt(const char* key, int64_t value) { FakeSetText(key, std::to_string(value).c_str()); }

const char* FakeText(const char* key) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  const auto found = s.values.find(key);
  return found == s.values.end() ? nullptr : found->second->c_str();
}

int64_t FakeInt(const char* key, int64_t fallback) {
  const char* text = FakeText(key);
  return text ? std::stoll(text) : fallback;
}

void FakeLog(const char* entry) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.log.emplace_back(entry);
}

size_t FakeLogSize(void) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.log.size();
}

const char* FakeLogEntry(size_t index) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return index < s.log.size() ? s.log[index].c_str() : nullptr;
}

size_t FakeLogCount(const char* prefix) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  size_t count = 0;
  for (const std::string& entry : s.log) count += entry.rfind(prefix, 0) == 0;
  return count;
}

void FakeEnter(void) {
  if (S().running.fetch_add(1) != 0) ++S().overlaps;
}

void FakeLeave(void) { S().running.fetch_sub(1); }

int64_t FakeOverlaps(void) { return S().overlaps; }
