#pragma once
// The live handles of one kind of window object. A handle is the record's
// address; looking it up gives a shared reference that keeps the record's
// memory (its locks and frames) alive while an export works on it, even if
// the window thread destroys the object meanwhile. A destroyed or unknown
// handle is never dereferenced.
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tq::display {

template <typename Record>
class LiveHandles {
 public:
  void Add(const std::shared_ptr<Record>& record) {
    std::lock_guard lock(mutex_);
    live_[record.get()] = record;
  }

  // Null for a handle that is not live.
  std::shared_ptr<Record> Find(const Record* handle) const {
    std::lock_guard lock(mutex_);
    auto it = live_.find(handle);
    return it == live_.end() ? nullptr : it->second;
  }

  // The record leaves the registry; it is freed once the last export that
  // still holds it returns.
  std::shared_ptr<Record> Remove(const Record* handle) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(handle);
    if (it == live_.end()) return nullptr;
    std::shared_ptr<Record> record = std::move(it->second);
    live_.erase(it);
    return record;
  }

  size_t Count() const {
    std::lock_guard lock(mutex_);
    return live_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<const Record*, std::shared_ptr<Record>> live_;
};

}  // namespace tq::display
