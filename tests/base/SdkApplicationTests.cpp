#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <sys/wait.h>
#include <thread>

#include "SdkFixture.h"
#include "SdkTestSupport.h"
#include "core/sdk/FontRecord.h"
#include "support/TestEnv.h"

namespace {

using SdkApplicationTest = SdkTest;

TEST_F(SdkApplicationTest, TheProgramsOwnApplicationIsUsedAndItsLoopRunsAndQuits) {
  QCoreApplication* own = QCoreApplication::instance();
  EXPECT_EQ(TqCreateApplication(), TQ_OK);
  EXPECT_EQ(QCoreApplication::instance(), own);

  std::thread quitter;
  QTimer::singleShot(0, [&] { quitter = std::thread([] { TqQuitEventLoop(5); }); });
  int32_t code = -1;
  EXPECT_EQ(TqRunEventLoop(&code), TQ_OK);
  quitter.join();
  EXPECT_EQ(code, 5);

  std::thread other([] {
    EXPECT_EQ(TqRunEventLoop(nullptr), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqDestroyApplication(), TQ_E_WRONG_THREAD);
  });
  other.join();
  EXPECT_EQ(TqProcessEvents(0), TQ_OK);
  EXPECT_EQ(TqProcessEvents(-1), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyApplication(), TQ_OK);
  EXPECT_EQ(QCoreApplication::instance(), own) << "only an application the SDK made is destroyed";
}

TEST_F(SdkApplicationTest, FontsCopyTheDescriptionWithATerminatedFaceName) {
  TqFontInfo info{};
  info.height = -30;
  info.weight = 700;
  info.escapement = 450;
  for (wchar_t& c : info.faceName) c = L'F';  // no terminator
  TqFont font = nullptr;
  ASSERT_EQ(TqCreateFont(&info, &font), TQ_OK);
  EXPECT_EQ(font->info.height, -30);
  EXPECT_EQ(font->info.escapement, 450);
  EXPECT_EQ(std::wstring(font->info.faceName), std::wstring(31, L'F'));
  EXPECT_EQ(tq::ToQFont(font->info).pixelSize(), 30);
  EXPECT_EQ(TqDestroyFont(font), TQ_OK);

  EXPECT_EQ(TqCreateFont(nullptr, &font), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateFont(&info, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyFont(nullptr), TQ_E_NULL_HANDLE);
}

// Text measured on a worker while the main thread makes the application
// object: 1 until it is fully made, a measure afterwards, never a crash. The
// object is made once per process, so each round is a new process.
TEST(SdkApplicationMakingTest, TextMeasuredWhileTheApplicationIsMadeGives1UntilItIsReady) {
  // The window is narrow: a few rounds in a hundred crashed before.
  for (int round = 0; round < 40; ++round) {
    const std::string result = tqtest::TestDir() + "/measure";
    std::remove(result.c_str());
    const pid_t child = sdktest::StartSdkChild({"measure-while-made", tqtest::TestDir()});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(sdktest::ExitsWithin(child, 60, status)) << "round " << round << " hung";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << ": status " << status << (WIFSIGNALED(status) ? " (killed by a signal)" : "");
    EXPECT_EQ(sdktest::ReadFile(result), "0 0 1") << "round " << round;
  }
}

}  // namespace
