#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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
  EXPECT_NE(text.find("CrashNow"), std::string::npos) << "the crashing function is named in the backtrace";
  EXPECT_NE(text.find("memory map:\n"), std::string::npos);
  EXPECT_NE(text.find("tq_platform_child\n"), std::string::npos) << "the map lists the program";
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
