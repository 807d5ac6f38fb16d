#pragma once
// A real full (or read-only) disk for the tests: a tmpfs of a few kilobytes mounted on a
// fresh folder of the running test, so that writes past it fail with ENOSPC
// as they do on a disk that fills. Mounting needs root; where it is refused,
// mounted() is false and the test falls back (FileSizeLimit) or skips. The
// mount goes when the object does (lazily, so an open file cannot keep it).
#include <cstddef>

#include "support/TestMount.h"

namespace tqtest {

class SmallDisk : public TestMount {
 public:
  explicit SmallDisk(std::size_t bytes);

  // Remounts the disk read-only, as a write-protected stick or a file
  // system the kernel turned read-only after an error: what is there stays
  // readable, every change fails with EROFS. False (error() says why) when
  // it is not mounted or the remount is refused.
  bool MakeReadOnly();
};

}  // namespace tqtest
