#pragma once
// Runs as the unprivileged user "nobody" while it lives (effective ids only,
// for every thread of the process, so the test can come back), for tests
// that need a file the caller may not write where the tests run as root.
#include <cstdlib>
#include <unistd.h>

namespace tqtest {

class AsNobody {
 public:
  AsNobody() { active_ = setegid(65534) == 0 && seteuid(65534) == 0; }
  ~AsNobody() {
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace tqtest
