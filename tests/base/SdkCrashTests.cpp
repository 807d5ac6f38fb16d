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
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 42) << "the program's own handler ran";
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST(SdkCrashTest, TheReportPathIsTheOneReadAtStartUp) {
  const std::string atStart = tqtest::TestDir() + "/start.dmp";
  const std::string later = tqtest::TestDir() + "/later.dmp";
  const std::string ini = WriteSdkIni("[Sdk]\nDumpPathName=" + atStart + "\n");
  const pid_t child = StartCrashingChild({"crash", ini, later});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(std::filesystem::exists(atStart));
  EXPECT_FALSE(std::filesystem::exists(later)) << "settings must not be read while the process is dying";
}

TEST(SdkCrashTest, WithoutADumpPathTheProcessStillDiesByTheSignalWithoutAReport) {
  WriteSdkIni("[Sdk]\n");
  const pid_t child = StartCrashingChild({"crash"});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

}  // namespace
