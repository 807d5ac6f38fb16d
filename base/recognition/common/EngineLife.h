#pragma once
// The life of one engine manager: a reference count of successful Init calls
// not yet matched by Uninit (the engine is loaded exactly while it is above
// 0), and the lock that keeps the engine loaded while a call runs.
//
// Init and Uninit take the lock exclusively; every call into the engine holds
// it shared for its whole run (EngineUse), so a last Uninit waits for running
// calls instead of unloading the library under them. A waiting Init or Uninit
// goes before calls that have not started yet: workers that call without
// pause (the viewer's) can never keep it waiting for ever. A release with the
// count already at 0 is ignored: the count never goes below 0, so a later
// Init always loads.
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
    Exclusive lock(*this);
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
    Exclusive lock(*this);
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

 private:
  friend class EngineUse;

  // Held by Acquire and Release for their whole run.
  class Exclusive {
   public:
    explicit Exclusive(EngineLife& life) : life_(life) {
      std::unique_lock lock(life_.mutex_);
      ++life_.writersWaiting_;
      life_.changed_.wait(lock, [this] { return life_.readers_ == 0 && !life_.writing_; });
      --life_.writersWaiting_;
      life_.writing_ = true;
    }
    ~Exclusive() {
      {
        std::lock_guard lock(life_.mutex_);
        life_.writing_ = false;
      }
      life_.changed_.notify_all();
    }

   private:
    EngineLife& life_;
  };

  // Shared holds of EngineUse; they wait while Init or Uninit runs or waits.
  bool EnterUse() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !writing_ && writersWaiting_ == 0; });
    ++readers_;
    return refCount_ > 0;
  }
  void LeaveUse() const {
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      last = --readers_ == 0;
    }
    if (last) changed_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int32_t readers_ = 0;
  int32_t writersWaiting_ = 0;
  bool writing_ = false;
  int32_t refCount_ = 0;
};

// Keeps the engine loaded for a scope; Loaded() tells whether there is one
// to call at all (a call after the last Uninit finds none). Never nest two
// on one engine in one thread: a waiting Uninit would stop the inner one.
class EngineUse {
 public:
  explicit EngineUse(const EngineLife& life) : life_(life), loaded_(life.EnterUse()) {}
  ~EngineUse() { life_.LeaveUse(); }
  EngineUse(const EngineUse&) = delete;
  EngineUse& operator=(const EngineUse&) = delete;
  bool Loaded() const { return loaded_; }

 private:
  const EngineLife& life_;
  bool loaded_;
};

}  // namespace tq
