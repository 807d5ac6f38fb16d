#pragma once
// A folder bound elsewhere for the tests (mount --bind): the same files
// under a second mount, between which a rename fails with EXDEV, as a
// folder a user or a container binds into place. Mounted on a fresh folder
// of the running test, where every thread of the process sees it (the
// strip and the windows work on the UI thread, their loaders and watches on
// threads of their own). Mounting needs root; where it is refused,
// mounted() is false and the test skips. The mount goes when the object
// does (lazily, so an open file cannot keep it).
#include <string>

namespace tqtest {

class BindMount {
 public:
  // Binds the folder `source` (made when missing).
  explicit BindMount(const std::string& source);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return mounted_; }
  // Where the folder is bound, with no trailing '/'.
  const std::string& path() const { return path_; }
  // Why mounting failed ("" when mounted).
  const std::string& error() const { return error_; }
  // Makes the bound folder read-only (mount -o remount,ro,bind), the
  // source staying writable: every change under path() fails with EROFS.
  // False (error() says why) when it is not mounted or the remount is
  // refused.
  bool MakeReadOnly();

 private:
  std::string path_;
  std::string error_;
  bool mounted_ = false;
};

}  // namespace tqtest
