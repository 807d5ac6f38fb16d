#pragma once
// A disk of its own for the tests: a small ext4 file system made in an
// image file and mounted from a loop device on a fresh folder of the running
// test, where every thread of the process sees it. Unlike a tmpfs it is a
// disk the desktop's own tools treat as one (they keep a Trash on it).
// Mounting needs root and loop devices; where either is refused, mounted()
// is false and error() says why. The mount goes when the object does
// (lazily, so an open file cannot keep it), and the loop device lets go of
// the image by itself once the mount is gone.
#include <cstddef>
#include <string>

#include "support/TestMount.h"

namespace tqtest {

class Ext4Disk : public TestMount {
 public:
  explicit Ext4Disk(std::size_t bytes = 4 << 20);
  ~Ext4Disk();

 private:
  std::string image_;
};

}  // namespace tqtest
