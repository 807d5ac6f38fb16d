#pragma once
// What a damaged install can leave where a library belongs: a FIFO, a
// directory, a socket, a device (a link to /dev/zero) or a symbolic link
// that loops. Code that opens such a
// path to load it waits for ever on the FIFO.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace tqtest {

enum class NotAFile { kFifo, kDirectory, kSocket, kDevice, kSymlinkLoop };
inline constexpr NotAFile kEveryNotAFile[] = {NotAFile::kFifo, NotAFile::kDirectory, NotAFile::kSocket,
                                              NotAFile::kDevice, NotAFile::kSymlinkLoop};

inline const char* NameOf(NotAFile kind) {
  switch (kind) {
    case NotAFile::kFifo: return "FIFO";
    case NotAFile::kDirectory: return "directory";
    case NotAFile::kSocket: return "socket";
    case NotAFile::kDevice: return "character device";
    case NotAFile::kSymlinkLoop: return "symbolic link loop";
  }
  return "?";
}

// Words the refusal of `kind` holds: the kind of file, or for the loop the
// system's reason.
inline std::string RefusalOf(NotAFile kind) {
  return kind == NotAFile::kSymlinkLoop ? "symbolic links" : std::string("not a regular file but a ") + NameOf(kind);
}

// Replaces whatever is at `path` with `kind`; false when it cannot.
inline bool PlaceNotAFile(NotAFile kind, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::remove_all(path, ignored);
  switch (kind) {
    case NotAFile::kFifo: return mkfifo(path.c_str(), 0644) == 0;
    case NotAFile::kDirectory: return fs::create_directory(path, ignored);
    case NotAFile::kDevice: return symlink("/dev/zero", path.c_str()) == 0;
    case NotAFile::kSymlinkLoop: return symlink(fs::path(path).filename().c_str(), path.c_str()) == 0;
    case NotAFile::kSocket: {
      // Bound through the folder's descriptor: the full path may be longer
      // than a socket address holds.
      const int folder = open(fs::path(path).parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder,
                    fs::path(path).filename().c_str());
      const bool bound = folder >= 0 && s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (s >= 0) close(s);
      if (folder >= 0) close(folder);
      return bound;
    }
  }
  return false;
}

// Lets go of a thread stuck opening the FIFO at `path` should it still be
// stuck `limit` after the watch was made (by opening the FIFO for writing
// once), so that a test of code that waits on a FIFO fails instead of
// hanging. Around a call on the test's own thread:
//   FifoWatch watch(path);
//   result = TheCall();
//   EXPECT_FALSE(watch.Finish());
class FifoWatch {
 public:
  explicit FifoWatch(std::string path, std::chrono::seconds limit = std::chrono::seconds(10))
      : thread_([this, path = std::move(path), limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (doneChanged_.wait_for(lock, limit, [this] { return done_; })) return;
          stuck_ = true;
          while (!doneChanged_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
          }
        }) {}
  ~FifoWatch() { Finish(); }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  // Ends the watch; whether the FIFO had to be let go of.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    doneChanged_.notify_all();
    if (thread_.joinable()) thread_.join();
    return stuck_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  bool stuck_ = false;
  std::thread thread_;
};

}  // namespace tqtest
