#pragma once
// A file swapped between a check and its use: a thread that keeps renaming
// something new over a path, each of a few kinds in turn (the path never
// goes missing), until it is destroyed; what was last put there is the last
// kind. For loading a library while it happens: a FIFO in its place must not
// hold the load, a file cut short must never be what is loaded.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tqtest {

// Puts one kind of thing at the path given; false when it cannot.
using PathMaker = std::function<bool(const std::string& at)>;

inline PathMaker MakeFifo() {
  return [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; };
}
// A hard link of `file` (on the same file system as the swapped path).
inline PathMaker MakeHardLink(std::string file) {
  return [file](const std::string& at) { return link(file.c_str(), at.c_str()) == 0; };
}
inline PathMaker MakeSymlink(std::string target) {
  return [target](const std::string& at) { return symlink(target.c_str(), at.c_str()) == 0; };
}

// Writes the first half of `library` to `cut`: a copy cut short.
inline bool WriteCutCopy(const std::string& library, const std::string& cut) {
  std::error_code error;
  const auto size = std::filesystem::file_size(library, error);
  if (error) return false;
  std::ifstream in(library, std::ios::binary);
  std::string bytes(size / 2, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in && bool(std::ofstream(cut, std::ios::binary) << bytes);
}

class PathSwapper {
 public:
  PathSwapper(std::string path, std::vector<PathMaker> kinds)
      : path_(std::move(path)), kinds_(std::move(kinds)), thread_([this] { Run(); }) {}
  ~PathSwapper() {
    stop_ = true;
    thread_.join();
  }
  PathSwapper(const PathSwapper&) = delete;
  PathSwapper& operator=(const PathSwapper&) = delete;

  long Swaps() const { return swaps_.load(); }

 private:
  void Run() {
    const std::string spare = path_ + ".swap";
    for (bool last = false; !last;) {
      last = stop_.load();
      for (const PathMaker& make : kinds_) {
        std::remove(spare.c_str());
        if (make(spare) && std::rename(spare.c_str(), path_.c_str()) == 0) swaps_.fetch_add(1);
      }
    }
    std::remove(spare.c_str());
  }

  const std::string path_;
  const std::vector<PathMaker> kinds_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace tqtest
