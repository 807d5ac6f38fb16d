#include "platform/UsableCpus.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A whole number of the text from `pos` on after blanks, `pos` moved past it.
std::optional<int64_t> NextNumber(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  if (error != std::errc{}) return std::nullopt;
  pos = static_cast<size_t>(end - text.data());
  return value;
}

bool OnlyBlanksFrom(std::string_view text, size_t pos) {
  return text.find_first_not_of(" \t\n", pos) == std::string_view::npos;
}

std::optional<int> CpusOfQuota(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const int64_t cpus = quota / period + (quota % period != 0);
  return static_cast<int>(std::clamp<int64_t>(cpus, 1, INT_MAX));
}

// CPUs in the calling thread's affinity mask, which a new process inherits;
// nullopt when the kernel will not say.
std::optional<int> CpusInAffinityMask() {
  // The fixed cpu_set_t covers 1024 CPUs; a larger machine needs a larger
  // set, which the kernel asks for by refusing a small one.
  for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) return std::nullopt;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return count > 0 ? std::optional<int>(count) : std::nullopt;
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

// The first bytes of a small kernel file ("" when it cannot be read): a
// quota file is one short line, and it is read at every search, so without
// a stream object.
std::string ReadSmallText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  char buffer[128];
  ssize_t got;
  do {
    got = read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The folder and its parents up to the root ("/a/b", "/a", "/"): a quota on
// any of them holds for the process. Inside a container the listed path may
// name folders the container cannot see; its own root is still read.
std::vector<std::string> SelfAndParents(std::string path) {
  std::vector<std::string> folders;
  while (!path.empty() && path != "/") {
    folders.push_back(path);
    path.resize(path.rfind('/'));
  }
  folders.push_back("");
  return folders;
}

// Where the process's CPU quotas are kept: cgroup v2's cpu.max files, and
// cgroup v1's CFS quota and period files of the cpu controller, of its
// groups and their parents; only those there are (the mounts differ between
// systems and most parents of a group are out of a container's sight).
struct QuotaFiles {
  std::vector<std::string> cpuMax;
  std::vector<std::pair<std::string, std::string>> cfs;
};

QuotaFiles FindQuotaFiles() {
  QuotaFiles files;
  std::istringstream lines(ReadText("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    // "<id>:<controllers>:<path>"; v2 is id 0 with no controllers.
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      for (const std::string& folder : SelfAndParents(path)) {
        std::string cpuMax = "/sys/fs/cgroup" + folder + "/cpu.max";
        if (access(cpuMax.c_str(), F_OK) == 0) files.cpuMax.push_back(std::move(cpuMax));
      }
      continue;
    }
    std::istringstream names(controllers);
    bool hasCpu = false;
    for (std::string name; std::getline(names, name, ',');) hasCpu = hasCpu || name == "cpu";
    if (!hasCpu) continue;
    for (const std::string& folder : SelfAndParents(path)) {
      for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
        const std::string base = mount + folder;
        if (access((base + "/cpu.cfs_quota_us").c_str(), F_OK) == 0)
          files.cfs.emplace_back(base + "/cpu.cfs_quota_us", base + "/cpu.cfs_period_us");
      }
    }
  }
  return files;
}

// The lowest CPU quota of the process's control groups as it stands now,
// nullopt when none is set or none can be read. Which files hold the quotas
// is worked out once (a process keeps the groups it was started in); what
// they say is read at every call, as a container's quota may change while it
// runs.
std::optional<int> CpusOfCgroupQuota() {
  static const QuotaFiles files = FindQuotaFiles();
  std::optional<int> lowest;
  const auto consider = [&](std::optional<int> cpus) {
    if (cpus && (!lowest || *cpus < *lowest)) lowest = cpus;
  };
  for (const std::string& cpuMax : files.cpuMax) consider(CpusOfCpuMax(ReadSmallText(cpuMax)));
  for (const auto& [quota, period] : files.cfs) {
    // -1 (no quota) is the common case, and needs no period.
    const std::string quotaText = ReadSmallText(quota);
    if (!quotaText.empty() && quotaText[0] != '-') consider(CpusOfCfsQuota(quotaText, ReadSmallText(period)));
  }
  return lowest;
}

}  // namespace

std::optional<int> CpusOfCpuMax(std::string_view text) {
  size_t pos = text.find_first_not_of(" \t\n");
  if (pos == std::string_view::npos || text.compare(pos, 3, "max") == 0) return std::nullopt;
  const std::optional<int64_t> quota = NextNumber(text, pos);
  const std::optional<int64_t> period = quota ? NextNumber(text, pos) : std::nullopt;
  if (!period || !OnlyBlanksFrom(text, pos)) return std::nullopt;
  return CpusOfQuota(*quota, *period);
}

std::optional<int> CpusOfCfsQuota(std::string_view quota, std::string_view period) {
  size_t quotaPos = 0;
  size_t periodPos = 0;
  const std::optional<int64_t> q = NextNumber(quota, quotaPos);
  const std::optional<int64_t> p = NextNumber(period, periodPos);
  if (!q || !p || !OnlyBlanksFrom(quota, quotaPos) || !OnlyBlanksFrom(period, periodPos)) return std::nullopt;
  return CpusOfQuota(*q, *p);
}

int UsableCpuCount() {
  int cpus = CpusInAffinityMask().value_or(static_cast<int>(std::thread::hardware_concurrency()));
  if (const std::optional<int> quota = CpusOfCgroupQuota()) cpus = std::min(cpus, *quota);
  return std::max(cpus, 1);
}

}  // namespace platform
