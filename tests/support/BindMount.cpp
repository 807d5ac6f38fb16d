#include "support/BindMount.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestEnv.h"

namespace tqtest {

BindMount::BindMount(const std::string& source) {
  static std::atomic<int> serial{0};
  path_ = TestDir() + "/bind-mount-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  std::error_code made;
  std::filesystem::create_directories(source, made);
  if (made || (mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST)) {
    error_ = "folders: " + (made ? made.message() : std::string(std::strerror(errno)));
    return;
  }
  if (mount(source.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    error_ = std::string("mount --bind: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

bool BindMount::MakeReadOnly() {
  if (!mounted_) return false;
  if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) return true;
  error_ = std::string("remount,ro,bind: ") + std::strerror(errno);
  return false;
}

BindMount::~BindMount() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

}  // namespace tqtest
