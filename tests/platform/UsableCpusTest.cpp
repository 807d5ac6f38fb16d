#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Spawn.h"
#include "platform/UsableCpus.h"
#include "support/AllowedCpus.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

TEST(UsableCpusTest, CgroupQuotaTextsGiveWholeCpusRoundedUp) {
  struct Case {
    const char* text;
    std::optional<int> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},  {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000\n", 1},
      {"1 100000", 1},                 {"0 100000", std::nullopt}, {"-1 100000", std::nullopt},
      {"100000 0", std::nullopt},      {"", std::nullopt},     {"200000", std::nullopt},
      {"abc 100000", std::nullopt},    {"200000 100000 7", std::nullopt},
      {"99999999999999999999 100000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CpusOfCpuMax(c.text), c.cpus) << '"' << c.text << '"';

  EXPECT_EQ(CpusOfCfsQuota("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(CpusOfCfsQuota("250000\n", "100000\n"), 3);
  EXPECT_EQ(CpusOfCfsQuota("", "100000\n"), std::nullopt);
  EXPECT_EQ(CpusOfCfsQuota("50000\n", "garbage"), std::nullopt);
}

using tqtest::AllowedCpus;

// The child's "<cpus> <search threads> <stripes>" when started by this
// thread held to the first `count` of its allowed CPUs (the child inherits
// the mask); the thread's own mask is put back before returning.
std::string CountsUnderMask(const std::vector<int>& allowed, int count) {
  cpu_set_t original;
  cpu_set_t narrowed;
  CPU_ZERO(&narrowed);
  for (int k = 0; k < count; ++k) CPU_SET(allowed[k], &narrowed);
  if (sched_getaffinity(0, sizeof original, &original) != 0 || sched_setaffinity(0, sizeof narrowed, &narrowed) != 0)
    return "mask not set";
  const ProgramResult child = RunProgram({tqtest::BinDir() + "/tq_cpu_count_child"}, 256, 20000);
  sched_setaffinity(0, sizeof original, &original);
  if (!child.exited || child.exitCode != 0) return "child failed";
  return child.output;
}

TEST(UsableCpusTest, SearchAndStripesFollowANarrowedAffinityMask) {
  const std::vector<int> allowed = AllowedCpus();
  ASSERT_FALSE(allowed.empty());
  // A CPU quota of this process's group, if any, holds for the child too.
  const int ownCount = UsableCpuCount();
  EXPECT_LE(ownCount, static_cast<int>(allowed.size()));
  for (const int count : {1, 2, 3}) {
    if (count > static_cast<int>(allowed.size())) break;
    const int cpus = std::min(count, ownCount);
    const std::string expected =
        std::to_string(cpus) + " " + std::to_string(cpus) + " " + std::to_string(std::min(cpus, 4)) + "\n";
    EXPECT_EQ(CountsUnderMask(allowed, count), expected) << count << " allowed CPUs";
  }
}

// A process whose mask is narrowed and widened again between searches: each
// search, and each picture cut into stripes, runs on as many threads as the
// CPUs allowed at that moment (counted as they ran, in the child).
TEST(UsableCpusTest, ThreadsFollowTheMaskChangedBetweenCalls) {
  const int allowed = static_cast<int>(AllowedCpus().size());
  if (allowed < 2) GTEST_SKIP() << "one CPU: nothing to narrow";
  const int wide = std::min(allowed, 6);
  const int narrow = wide > 2 ? 2 : 1;
  // A CPU quota of this process's group, if any, holds for the child too.
  const int quota = UsableCpuCount();
  const auto line = [&](int cpus) {
    cpus = std::min(cpus, quota);
    return std::to_string(cpus) + " " + std::to_string(cpus) + " " + std::to_string(std::min(cpus, 4)) + "\n";
  };
  const ProgramResult child = RunProgram({tqtest::BinDir() + "/tq_cpu_count_child", "follow", std::to_string(wide),
                                          std::to_string(narrow), std::to_string(wide)},
                                         1024, 120000);
  ASSERT_TRUE(child.exited) << "the child did not finish in time";
  ASSERT_EQ(child.exitCode, 0) << child.output;
  EXPECT_EQ(child.output, line(wide) + line(narrow) + line(wide))
      << "lines: <CPUs> <search threads> <stripe threads> for " << wide << ", " << narrow << ", " << wide
      << " allowed CPUs";
}

// A control group of this process's own for the child to join, made under
// the group it is in (cgroup v1's cpu controller, else v2 with the cpu
// controller given to its children); "" with the reason in `why` where
// groups cannot be made here.
std::string MakeCpuGroup(std::string& why) {
  std::ifstream lines("/proc/self/cgroup");
  std::string v1Path, v2Path;
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    if (controllers.find(",cpu,") != std::string::npos) v1Path = line.substr(second + 1);
    if (line.compare(0, 3, "0::") == 0) v2Path = line.substr(second + 1);
  }
  const std::string name = "/tq-quota-" + std::to_string(getpid());
  for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
    const std::string parent = std::string(mount) + (v1Path == "/" ? "" : v1Path);
    if (v1Path.empty() || access((parent + "/cpu.cfs_quota_us").c_str(), F_OK) != 0) continue;
    if (mkdir((parent + name).c_str(), 0755) == 0) return parent + name;
    why = "cannot make a cgroup v1 group in " + parent + ": " + std::strerror(errno);
    return "";
  }
  const std::string parent = "/sys/fs/cgroup" + (v2Path == "/" ? "" : v2Path);
  if (v2Path.empty() || access((parent + "/cgroup.controllers").c_str(), F_OK) != 0) {
    if (why.empty()) why = "no cgroup v1 cpu controller and no cgroup v2 group";
    return "";
  }
  // Refused where the group holds processes itself; the check below tells.
  std::ofstream(parent + "/cgroup.subtree_control") << "+cpu";
  if (mkdir((parent + name).c_str(), 0755) != 0) {
    why = "cannot make a cgroup v2 group in " + parent + ": " + std::strerror(errno);
    return "";
  }
  if (access((parent + name + "/cpu.max").c_str(), F_OK) != 0) {
    rmdir((parent + name).c_str());
    why = "the cpu controller is not given to the groups under " + parent;
    return "";
  }
  return parent + name;
}

// The same when the CPU quota of the process's group changes between calls
// (a container given fewer or more CPUs while it runs).
TEST(UsableCpusTest, ThreadsFollowTheQuotaChangedBetweenCalls) {
  const int allowed = static_cast<int>(AllowedCpus().size());
  if (allowed < 3) GTEST_SKIP() << "fewer than three CPUs: no quota to narrow to";
  std::string why;
  const std::string group = MakeCpuGroup(why);
  if (group.empty()) GTEST_SKIP() << why;
  const int wide = std::min(allowed, 4);
  const int quota = UsableCpuCount();
  const auto line = [&](int cpus) {
    cpus = std::min(cpus, quota);
    return std::to_string(cpus) + " " + std::to_string(cpus) + " " + std::to_string(std::min(cpus, 4)) + "\n";
  };
  const ProgramResult child = RunProgram(
      {tqtest::BinDir() + "/tq_cpu_count_child", "quota", group, std::to_string(wide), "2", std::to_string(wide)},
      1024, 120000);
  // The child has ended, so the group is empty and can go.
  EXPECT_EQ(rmdir(group.c_str()), 0) << group << ": " << std::strerror(errno);
  ASSERT_TRUE(child.exited) << "the child did not finish in time";
  ASSERT_EQ(child.exitCode, 0) << child.output;
  EXPECT_EQ(child.output, line(wide) + line(2) + line(wide))
      << "lines: <CPUs> <search threads> <stripe threads> for quotas of " << wide << ", 2, " << wide << " CPUs";
}

}  // namespace
