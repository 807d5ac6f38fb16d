/*
 * Runs the tq_sdk_child helper in its crash modes and checks how the process ended and which
 * report files exist. Each test first writes the SDK settings file with WriteSdkIni, then starts
 * the child, waits for it with WaitChild and reads the wait status and files. The last test runs a
 * separate host program under valgrind memcheck.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>

#include "SdkTestSupport.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

// A tq_sdk_child that meets its crash as a program without sanitizers does.
pid_t StartCrashingChild(const std::vector<std::string>& arguments) {
  return platformtest::StartHelper("tq_sdk_child", arguments, platformtest::FatalSignalsUnhandledBySanitizers());
}

TEST(SdkCrashTest, ACrashingProcessWritesItsReportToTheConfiguredFileAndDiesByTheSignal) {
  const std::string report = tqtest::TestDir() + "/TqBase.dmp";
  WriteSdkIni("[Sdk]\nDumpPathName=" + report + "\n");
  const pid_t child = StartCrashingChild({"crash"});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  // The SDK's handler writes the report and must then let the signal kill the process; an exit
  // code here means it swallowed the crash.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string text = ReadFile(report);
  EXPECT_NE(text.find("signal: 11 (SIGSEGV)"), std::string::npos);
  EXPECT_NE(text.find("libTqBase.so"), std::string::npos) << "the memory map lists the SDK";
}

TEST(SdkCrashTest, AProgramThatHandlesTheSignalItselfKeepsItsHandlerAndNoReportIsWritten) {
  const std::string report = tqtest::TestDir() + "/TqBase.dmp";
  const std::string marker = tqtest::TestDir() + "/handled";
  WriteSdkIni("[Sdk]\nDumpPathName=" + report + "\n");
  const pid_t child = StartCrashingChild({"crash-handled", marker});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  // Exit 42 comes only from the child's own SIGSEGV handler, set before TqInitSdk, so the SDK must
  // have kept it.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 42) << "the program's own handler ran";
  EXPECT_TRUE(std::filesystem::exists(marker));
  // A report would exist only if the SDK's handler had run instead.
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST(SdkCrashTest, TheReportPathIsTheOneReadAtStartUp) {
  const std::string atStart = tqtest::TestDir() + "/start.dmp";
  const std::string later = tqtest::TestDir() + "/later.dmp";
  const std::string ini = WriteSdkIni("[Sdk]\nDumpPathName=" + atStart + "\n");
  // The child rewrites the settings file to name `later` after TqInitSdk and then crashes; only
  // `atStart` may appear.
  const pid_t child = StartCrashingChild({"crash", ini, later});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(std::filesystem::exists(atStart));
  EXPECT_FALSE(std::filesystem::exists(later)) << "settings must not be read while the process is dying";
}

TEST(SdkCrashTest, WithoutADumpPathTheProcessStillDiesByTheSignalWithoutAReport) {
  // A [Sdk] section with no DumpPathName, so there is no report to look for.
  WriteSdkIni("[Sdk]\n");
  const pid_t child = StartCrashingChild({"crash"});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

// The crash handler is installed at start-up. A host that runs its own tests
// under memcheck, its stack holding arrays it has not written yet, must hear
// nothing from starting and stopping the SDK, wherever the SDK's frames fall
// within a page.
TEST(SdkCrashTest, StartingTheSdkGivesMemcheckNothingToReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "valgrind cannot run a program built with a sanitizer";
#endif
  const std::string log = tqtest::TestDir() + "/memcheck.log";
  // --error-exitcode=9 turns any memcheck error into exit status 9, separate from the host's own
  // 3.
  const pid_t child = platformtest::StartProgram(
      "valgrind", {"--error-exitcode=9", "--log-file=" + log, tqtest::BinDir() + "/tq_memcheck_host", "16"},
      {"TQ_VIRTUAL_DEVICES=1"});
  ASSERT_GT(child, 0) << "valgrind is not installed (scripts/install-deps.sh installs it)";
  int status = 0;
  // The bounded wait turns a hang into a failure that prints the memcheck log.
  ASSERT_TRUE(ExitsWithin(child, 600, status)) << "the host under memcheck hangs\n" << ReadFile(log);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << ReadFile(log);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "9: memcheck reported errors; 3: a start or stop failed\n" << ReadFile(log);
}

}  // namespace
