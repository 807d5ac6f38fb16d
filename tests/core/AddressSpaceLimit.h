#pragma once
// The address-space limit (RLIMIT_AS) the low-memory helper lowers before a
// call under test, so that what the call allocates beyond it fails.
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace lowmemory {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// The address space this process holds now (VmSize).
inline uint64_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmSize:") {
      uint64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  return 0;
}

// Leaves `bytes` of address space beyond what the process holds now.
inline bool LeaveSpare(uint64_t bytes) {
  const uint64_t held = AddressSpace();
  const rlimit limit{held + bytes, RLIM_INFINITY};
  return held != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// Lifts the limit again: what the process does on its way out (the leak
// check of a sanitizer build among it) is not under test.
inline void LiftLimit() {
  const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &none);
}

}  // namespace lowmemory
