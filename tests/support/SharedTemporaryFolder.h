#pragma once
// The user's temporary folder ($TMPDIR, else /tmp) opened to everyone
// (sticky, as /tmp is) while this lives, for tests that save as another
// user (AsNobody): where the tests run it is root's own.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/ReachableByOthers.h"

namespace tqtest {

class SharedTemporaryFolder {
 public:
  SharedTemporaryFolder() : path_(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"), reach_(path_) {
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0 && chmod(path_.c_str(), 01777) == 0) mode_ = info.st_mode & 07777;
  }
  ~SharedTemporaryFolder() {
    if (mode_) chmod(path_.c_str(), mode_);
  }
  SharedTemporaryFolder(const SharedTemporaryFolder&) = delete;
  SharedTemporaryFolder& operator=(const SharedTemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  ReachableByOthers reach_;
  mode_t mode_ = 0;
};

}  // namespace tqtest
