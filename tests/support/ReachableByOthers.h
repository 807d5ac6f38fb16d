#pragma once
// Lets another user (the tests' AsNobody) reach a folder inside the tests'
// private folders, which are their owner's alone: every folder above it
// that others may not pass through gets o+x while this lives.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tqtest {

class ReachableByOthers {
 public:
  explicit ReachableByOthers(const std::string& folder) {
    for (std::filesystem::path at = folder; at.has_relative_path(); at = at.parent_path()) {
      struct stat info {};
      if (stat(at.c_str(), &info) == 0 && !(info.st_mode & S_IXOTH) &&
          chmod(at.c_str(), (info.st_mode & 07777) | S_IXOTH) == 0)
        changed_.emplace_back(at.string(), info.st_mode & 07777);
    }
  }
  ~ReachableByOthers() {
    for (const auto& [path, mode] : changed_) chmod(path.c_str(), mode);
  }
  ReachableByOthers(const ReachableByOthers&) = delete;
  ReachableByOthers& operator=(const ReachableByOthers&) = delete;

 private:
  std::vector<std::pair<std::string, mode_t>> changed_;
};

}  // namespace tqtest
