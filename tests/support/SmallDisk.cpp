#include "support/SmallDisk.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestEnv.h"

namespace tqtest {

SmallDisk::SmallDisk(std::size_t bytes) {
  static std::atomic<int> serial{0};
  path_ = TestDir() + "/small-disk-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  if (mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
    error_ = std::string("mkdir: ") + std::strerror(errno);
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    error_ = std::string("mount: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

bool SmallDisk::MakeReadOnly() {
  if (!mounted_) return false;
  if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0) return true;
  error_ = std::string("remount read-only: ") + std::strerror(errno);
  return false;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

}  // namespace tqtest
