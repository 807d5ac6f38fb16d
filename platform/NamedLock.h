#pragma once
// A lock shared by every process of this user that uses the same name: the
// stand-in for a named auto-reset event used as a cross-process mutex. It is
// an flock on a lock file in the per-user runtime folder, which the kernel
// releases when the holder's process ends in any way, so waiting without
// limit can never hang on a holder that died. Threads of one process take
// turns through an in-process gate first (flock alone would let two threads
// that share the file in).
#include <memory>
#include <string>

namespace platform {

class NamedLock {
 public:
  // `name` may hold any characters; those that cannot be part of a file name
  // are replaced. Construction does no I/O.
  explicit NamedLock(std::wstring name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Waits until the lock is held by the calling thread's process and this
  // object. Degrades to the in-process gate alone when the lock file cannot
  // be opened (no runtime folder), so callers never fail to proceed.
  void Lock();
  // Takes the lock only if it is free now.
  bool TryLock();
  // Releases the lock; may be called from another thread than Lock's.
  void Unlock();

  // Path of the lock file (empty when no runtime folder could be had).
  std::string FilePath() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Keeps a NamedLock for a scope.
class NamedLockGuard {
 public:
  explicit NamedLockGuard(NamedLock& lock) : lock_(lock) { lock_.Lock(); }
  ~NamedLockGuard() { lock_.Unlock(); }
  NamedLockGuard(const NamedLockGuard&) = delete;
  NamedLockGuard& operator=(const NamedLockGuard&) = delete;

 private:
  NamedLock& lock_;
};

}  // namespace platform
