#pragma once
// A mount on a fresh folder of the running test, where every thread of the
// process sees it. Mounting needs root; where it is refused, mounted() is
// false and error() says why. The mount goes when the object does (lazily,
// so an open file cannot keep it). SmallDisk and BindMount say what is
// mounted.
#include <string>

namespace tqtest {

class TestMount {
 public:
  ~TestMount();
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  bool mounted() const { return mounted_; }
  // The mounted folder, with no trailing '/'.
  const std::string& path() const { return path_; }
  // Why mounting failed ("" when mounted).
  const std::string& error() const { return error_; }

 protected:
  // Makes the folder ("<stem>-<pid>-<n>" in the test's folder).
  explicit TestMount(const std::string& stem);
  // mount(2) on the folder; `what` names the step in error().
  bool Mount(const char* source, const char* type, unsigned long flags, const char* data, const char* what);
  // Mounts it again with `flags` (MS_REMOUNT added), as for a read-only remount.
  bool Remount(unsigned long flags, const char* what);
  // Records why the mount could not be made.
  void Refuse(const std::string& why) { error_ = why; }
  bool folderMade() const { return folderMade_; }

 private:
  std::string path_;
  std::string error_;
  bool folderMade_ = false;
  bool mounted_ = false;
};

}  // namespace tqtest
