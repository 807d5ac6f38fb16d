#pragma once
// The objects of one family that the exports have handed out and not yet
// taken back, so that a handle of another family, or a stale or made-up
// pointer, is refused before it is used.
#include <mutex>
#include <unordered_set>

namespace tq {

class HandleRegistry {
 public:
  void Add(const void* object) {
    std::lock_guard lock(mutex_);
    live_.insert(object);
  }
  bool Contains(const void* object) const {
    std::lock_guard lock(mutex_);
    return live_.count(object) != 0;
  }
  // True when the object was registered (and is no longer).
  bool Remove(const void* object) {
    std::lock_guard lock(mutex_);
    return live_.erase(object) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<const void*> live_;
};

}  // namespace tq
