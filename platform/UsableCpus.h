#pragma once
// How many threads a job that wants every processor should run: the CPUs this
// process may run on (its affinity mask, as taskset or a container sets it),
// fewer where its control group's CPU quota allows less. A library of its
// own, standard C++ and Linux calls only, so that the fingerprint library,
// which links nothing of the suite, sizes its search by the same number as
// the SDK's pixel work and OpenCV.
#include <optional>
#include <string_view>

namespace platform {

// Read afresh at every call, so that work sized by it follows a mask or a
// quota changed while the process runs: the calling thread's affinity mask
// (which the threads it starts inherit) and the current quota of the
// process's groups. At least 1. A few system calls; cheap beside any work
// worth spreading over threads.
int UsableCpuCount();

// The CPUs a cgroup v2 `cpu.max` text ("<quota> <period>" in microseconds)
// allows, rounded up and at least 1; nullopt for no quota ("max ...") and for
// a text that is not two positive numbers.
std::optional<int> CpusOfCpuMax(std::string_view text);

// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us texts; a
// quota of -1 means none.
std::optional<int> CpusOfCfsQuota(std::string_view quota, std::string_view period);

}  // namespace platform
