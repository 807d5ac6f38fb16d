#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "ChildProcess.h"
#include "support/TestEnv.h"

namespace {

// libudev is loaded when devices are first listed: a machine where it cannot
// be loaded lists none and follows no changes, and says why.
TEST(UdevDeviceSourceTest, WithoutALoadableLibudevNoDeviceIsListedOrWatchedAndTheReasonIsReported) {
  const std::string broken = tqtest::TestDir() + "/broken-libraries";
  std::filesystem::create_directories(broken);
  std::ofstream(broken + "/libudev.so.1") << "not a library\n";
  const char* searched = std::getenv("LD_LIBRARY_PATH");
  const std::string report = tqtest::TestDir() + "/devices";

  const pid_t child = platformtest::StartHelper(
      "tq_platform_child", {"devices", report},
      {"LD_LIBRARY_PATH=" + broken + (searched ? ":" + std::string(searched) : "")});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(platformtest::ExitsWithin(child, 60, status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = platformtest::ReadFile(report);
  EXPECT_EQ(text.substr(0, 4), "0 0\n") << text;
  EXPECT_NE(text.find("libudev.so.1"), std::string::npos) << text;
  // Loaded once: one reason, however often devices are asked for.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
