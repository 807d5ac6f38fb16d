#include "platform/NamedLock.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include "platform/KnownFolders.h"
#include "platform/Text.h"

namespace platform {
namespace {

constexpr size_t kMaxNameBytes = 160;

std::string LockFileName(const std::wstring& name) {
  std::string file = "tq-";
  for (char c : WideToUtf8(name)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '{' || c == '}';
    file += plain ? c : '_';
    if (file.size() >= kMaxNameBytes) break;
  }
  return file + ".lock";
}

}  // namespace

struct NamedLock::State {
  std::wstring name;
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  bool resolved = false;
  std::string path;
  int fd = -1;
  pid_t fdOwner = 0;

  // Opens the lock file on first use. A child made by fork shares its
  // parent's open file, and with it any flock, so it opens its own.
  void EnsureFile() {
    if (fd >= 0 && fdOwner != getpid()) {
      close(fd);
      fd = -1;
    }
    if (fd >= 0) return;
    if (!resolved) {
      const std::string folder = RuntimeFolder();
      if (!folder.empty()) path = folder + "/" + LockFileName(name);
      resolved = true;
    }
    if (path.empty()) return;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    fdOwner = getpid();
  }

  bool FileLock(int operation) {
    if (fd < 0) return true;
    int rc;
    while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
    }
    return rc == 0;
  }

  void ReleaseGate() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      held = false;
    }
    released.notify_one();
  }
};

namespace {

// Setting up the lock file allocates; should that fail, the gate opens again
// so later callers don't wait for a holder that never was.
template <typename LockState>
void EnsureFileOrOpenGate(LockState& state) {
  try {
    state.EnsureFile();
  } catch (...) {
    state.ReleaseGate();
    throw;
  }
}

}  // namespace

NamedLock::NamedLock(std::wstring name) : state_(std::make_unique<State>()) { state_->name = std::move(name); }

NamedLock::~NamedLock() {
  if (state_->fd >= 0) close(state_->fd);
}

void NamedLock::Lock() {
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->released.wait(lock, [&] { return !state_->held; });
    state_->held = true;
  }
  // The gate makes this thread the only one touching the file state.
  EnsureFileOrOpenGate(*state_);
  state_->FileLock(LOCK_EX);
}

bool NamedLock::TryLock() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->held) return false;
    state_->held = true;
  }
  EnsureFileOrOpenGate(*state_);
  if (state_->FileLock(LOCK_EX | LOCK_NB)) return true;
  state_->ReleaseGate();
  return false;
}

void NamedLock::Unlock() {
  state_->FileLock(LOCK_UN);
  state_->ReleaseGate();
}

std::string NamedLock::FilePath() const {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + LockFileName(state_->name);
}

}  // namespace platform
