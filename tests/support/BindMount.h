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

#include "support/TestMount.h"

namespace tqtest {

class BindMount : public TestMount {
 public:
  // Binds the folder `source` (made when missing).
  explicit BindMount(const std::string& source);

  // Makes the bound folder read-only (mount -o remount,ro,bind), the
  // source staying writable: every change under path() fails with EROFS.
  // False (error() says why) when it is not mounted or the remount is
  // refused.
  bool MakeReadOnly();
};

}  // namespace tqtest
