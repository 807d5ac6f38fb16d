#pragma once
// The life of one engine manager: a reference count of successful Init calls
// not yet matched by Uninit (the engine is loaded exactly while it is above
// 0), and the lock that keeps the engine loaded while a call runs.
//
// Init and Uninit take the lock exclusively; every call into the engine holds
// it shared for its whole run (EngineUse), so a last Uninit waits for running
// calls instead of unloading the library under them. A release with the
// count already at 0 is ignored: the count never goes below 0, so a later
// Init always loads.
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "TqBase.h"

namespace tq {

class EngineLife {
 public:
  // `load` runs only when the count is 0; the count becomes 1 when it
  // returns 0 and stays 0 otherwise. `counted` runs instead when the engine
  // was already loaded.
  template <typename Load, typename Counted>
  TqResult Acquire(Load&& load, Counted&& counted) {
    std::unique_lock lock(mutex_);
    if (refCount_ > 0) {
      counted();
      ++refCount_;
      return TQ_OK;
    }
    const TqResult result = load();
    if (result == TQ_OK) refCount_ = 1;
    return result;
  }
  template <typename Load>
  TqResult Acquire(Load&& load) {
    return Acquire(std::forward<Load>(load), [] {});
  }

  // `unload` runs when the last reference goes, `counted` on other
  // releases. Always 0.
  template <typename Unload, typename Counted>
  TqResult Release(Unload&& unload, Counted&& counted) {
    std::unique_lock lock(mutex_);
    if (refCount_ <= 0) return TQ_OK;
    if (--refCount_ == 0)
      unload();
    else
      counted();
    return TQ_OK;
  }
  template <typename Unload>
  TqResult Release(Unload&& unload) {
    return Release(std::forward<Unload>(unload), [] {});
  }

  int32_t RefCount() const {
    std::shared_lock lock(mutex_);
    return refCount_;
  }

 private:
  friend class EngineUse;
  mutable std::shared_mutex mutex_;
  int32_t refCount_ = 0;
};

// Keeps the engine loaded for a scope; Loaded() tells whether there is one
// to call at all (a call after the last Uninit finds none).
class EngineUse {
 public:
  explicit EngineUse(const EngineLife& life) : lock_(life.mutex_), loaded_(life.refCount_ > 0) {}
  bool Loaded() const { return loaded_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  bool loaded_;
};

}  // namespace tq
