// One running program per user: a second start brings the first forward and
// leaves without starting the SDK.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "RecordingSdk.h"
#include "app/Scanner.h"
#include "app/SingleInstance.h"
#include "support/TestEnv.h"
#include "support/TestProgram.h"

namespace scannertest {
namespace {

using scanner::SingleInstance;

TEST(SingleInstance, SecondStartInThisProcessAsksTheFirstAndNeverStartsTheSdk) {
  SingleInstance first(scanner::kInstanceName);
  ASSERT_TRUE(first.Acquire());
  int activations = 0;
  ASSERT_TRUE(first.Listen([&] { ++activations; }));
  RecordingSdk sdk;
  EXPECT_EQ(scanner::RunScanner(sdk), 0);
  EXPECT_TRUE(sdk.calls.empty());
  EXPECT_TRUE(tqtest::PumpUntil([&] { return activations == 1; }));
}

TEST(SingleInstance, SecondProgramBringsTheFirstForwardAndExitsWithZero) {
  SingleInstance first(scanner::kInstanceName);
  ASSERT_TRUE(first.Acquire());
  int activations = 0;
  ASSERT_TRUE(first.Listen([&] { ++activations; }));
  tqtest::TestProgram second({tqtest::BinDir() + "/TqScanner"});
  ASSERT_TRUE(second.Started());
  // The first answers on this thread's loop while the second waits.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return second.Ended(); }, std::chrono::seconds(20)));
  // WIFEXITED is checked first because after a crash or a signal WEXITSTATUS carries no meaning.
  ASSERT_TRUE(WIFEXITED(second.Status()));
  EXPECT_EQ(WEXITSTATUS(second.Status()), 0);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return activations == 1; }));
}

// The inner block destroys first and second, so the lock first held must be gone by the time again
// calls Acquire, and again's Listen must succeed over whatever socket first left behind.
TEST(SingleInstance, LockGoesWithItsHolderAndAStaleSocketIsReplaced) {
  {
    SingleInstance first(scanner::kInstanceName);
    ASSERT_TRUE(first.Acquire());
    ASSERT_TRUE(first.Listen([] {}));
    SingleInstance second(scanner::kInstanceName);
    EXPECT_FALSE(second.Acquire());
  }
  SingleInstance again(scanner::kInstanceName);
  EXPECT_TRUE(again.Acquire());
  int activations = 0;
  EXPECT_TRUE(again.Listen([&] { ++activations; }));
  SingleInstance asker(scanner::kInstanceName);
  // While again holds the lock, asker cannot take it and falls back to asking; one activation
  // shows again's listener received the ask.
  EXPECT_FALSE(asker.Acquire());
  EXPECT_TRUE(asker.AskRunningToActivate());
  EXPECT_TRUE(tqtest::PumpUntil([&] { return activations == 1; }));
}

TEST(SingleInstance, NobodyListeningMeansTheAskFailsQuietly) {
  // No other test uses this name, so nobody listens on it and the ask must return false.
  SingleInstance lone(L"tq-test-nobody");
  EXPECT_FALSE(lone.AskRunningToActivate());
}

}  // namespace
}  // namespace scannertest
