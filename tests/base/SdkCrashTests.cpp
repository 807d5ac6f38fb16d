#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>

#include "SdkTestSupport.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

TEST(SdkCrashTest, ACrashingProcessWritesItsReportToTheConfiguredFile) {
  const std::string report = tqtest::TestDir() + "/TqBase.dmp";
  WriteSdkIni("[Sdk]\nDumpPathName=" + report + "\n");
  const pid_t child = StartSdkChild({"crash"});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
  const std::string text = ReadFile(report);
  EXPECT_NE(text.find("signal: 11 (SIGSEGV)"), std::string::npos);
  EXPECT_NE(text.find("libTqBase.so"), std::string::npos) << "the memory map lists the SDK";
}

TEST(SdkCrashTest, TheReportPathIsTheOneReadAtStartUp) {
  const std::string atStart = tqtest::TestDir() + "/start.dmp";
  const std::string later = tqtest::TestDir() + "/later.dmp";
  const std::string ini = WriteSdkIni("[Sdk]\nDumpPathName=" + atStart + "\n");
  const pid_t child = StartSdkChild({"crash", ini, later});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(std::filesystem::exists(atStart));
  EXPECT_FALSE(std::filesystem::exists(later)) << "settings must not be read while the process is dying";
}

TEST(SdkCrashTest, WithoutADumpPathTheProcessStillEndsWithoutAReport) {
  WriteSdkIni("[Sdk]\n");
  const pid_t child = StartSdkChild({"crash"});
  ASSERT_GT(child, 0);
  const int status = WaitChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
}

}  // namespace
