#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <vector>
#include <sys/wait.h>

#include "ChildProcess.h"
#include "support/TestEnv.h"

namespace {

struct Crash {
  const char* how;
  int signal;
  const char* name;
};

void PrintTo(const Crash& crash, std::ostream* out) { *out << crash.how; }

// True when some backtrace address falls into a mapping of the child program,
// i.e. the report can be symbolised against it afterwards.
bool BacktraceReachesProgram(const std::string& report) {
  std::vector<unsigned long> frames;
  std::vector<std::pair<unsigned long, unsigned long>> program;
  std::istringstream lines(report);
  std::string line;
  bool inBacktrace = false, inMap = false;
  while (std::getline(lines, line)) {
    if (line == "backtrace:") { inBacktrace = true; inMap = false; continue; }
    if (line == "memory map:") { inMap = true; inBacktrace = false; continue; }
    if (inBacktrace && line.rfind("  #", 0) == 0) {
      frames.push_back(std::stoul(line.substr(line.find("0x")), nullptr, 16));
    } else if (inMap && line.size() > 18 && line.ends_with("/tq_platform_child")) {
      const size_t dash = line.find('-');
      program.emplace_back(std::stoul(line.substr(0, dash), nullptr, 16),
                           std::stoul(line.substr(dash + 1), nullptr, 16));
    }
  }
  for (unsigned long ip : frames)
    for (auto [begin, end] : program)
      if (ip >= begin && ip < end) return true;
  return false;
}

class CrashHandlerTest : public ::testing::TestWithParam<Crash> {};

TEST_P(CrashHandlerTest, WritesTheReportAndEndsTheProcess) {
  const Crash crash = GetParam();
  const std::string report = tqtest::TestDir() + "/crash-" + crash.how + ".txt";
  const pid_t child = platformtest::StartChild({"crash", report, crash.how});
  ASSERT_GT(child, 0);
  const int status = platformtest::WaitChild(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + crash.signal);

  const std::string text = platformtest::ReadFile(report);
  EXPECT_NE(text.find("signal: " + std::to_string(crash.signal) + " (" + crash.name + ")"), std::string::npos)
      << text.substr(0, 300);
  EXPECT_NE(text.find("registers:\n  rip 0x"), std::string::npos);
  EXPECT_NE(text.find("backtrace:\n  #0 0x"), std::string::npos);
  EXPECT_NE(text.find("memory map:\n"), std::string::npos);
  EXPECT_TRUE(BacktraceReachesProgram(text)) << "a frame lies in the crashing program's own code\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest,
                         ::testing::Values(Crash{"segv", SIGSEGV, "SIGSEGV"}, Crash{"abort", SIGABRT, "SIGABRT"},
                                           Crash{"fpe", SIGFPE, "SIGFPE"}),
                         [](const auto& info) { return std::string(info.param.how); });

TEST(CrashHandlerNoReportTest, WithoutAReportPathTheProcessStillEndsQuietly) {
  const pid_t child = platformtest::StartChild({"crash", "", "segv"});
  ASSERT_GT(child, 0);
  const int status = platformtest::WaitChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
}

}  // namespace
