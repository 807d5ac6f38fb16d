/*
 * Gives a test a mount point of its own and owns the mount made on it. A derived class builds the
 * object, which makes the folder, then calls Mount and maybe Remount. Every failure is recorded in
 * error_ as the step name plus strerror text. The destructor unmounts if needed and then removes
 * the folder.
 */
#include "support/TestMount.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestEnv.h"

namespace tqtest {

TestMount::TestMount(const std::string& stem) {
  static std::atomic<int> serial{0};
  // The process-wide counter keeps objects apart even with the same stem in one process, e.g.
  // "disk-4242-0" and then "disk-4242-1".
  path_ = TestDir() + "/" + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  // A folder that already exists counts as made.
  folderMade_ = mkdir(path_.c_str(), 0700) == 0 || errno == EEXIST;
  if (!folderMade_) error_ = std::string("mkdir: ") + std::strerror(errno);
}

bool TestMount::Mount(const char* source, const char* type, unsigned long flags, const char* data, const char* what) {
  if (mount(source, path_.c_str(), type, flags, data) != 0) {
    error_ = std::string(what) + ": " + std::strerror(errno);
    return false;
  }
  mounted_ = true;
  return true;
}

bool TestMount::Remount(unsigned long flags, const char* what) {
  if (!mounted_) return false;
  // For a remount, mount(2) needs only the target and flags, so the source, type and data are
  // null.
  if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0) return true;
  error_ = std::string(what) + ": " + std::strerror(errno);
  return false;
}

TestMount::~TestMount() {
  // MNT_DETACH unmounts even while files under the folder are open, and rmdir can then remove the
  // empty folder.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

}  // namespace tqtest
