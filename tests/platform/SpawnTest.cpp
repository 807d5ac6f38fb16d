#include <gtest/gtest.h>

#include "platform/Spawn.h"

using namespace platform;

namespace {

TEST(SpawnTest, ArgumentsReachTheProgramVerbatimAndOutputIsBounded) {
  // A shell would expand these; the program sees them as written.
  ProgramResult echo = RunProgram({"printf", "%s|", "$HOME", "a b", ";ls"}, 4096, 10000);
  EXPECT_TRUE(echo.exited);
  EXPECT_EQ(echo.exitCode, 0);
  EXPECT_EQ(echo.output, "$HOME|a b|;ls|");

  ProgramResult limited = RunProgram({"printf", "0123456789"}, 4, 10000);
  EXPECT_EQ(limited.output, "0123");
  EXPECT_EQ(RunProgram({"false"}, 16, 10000).exitCode, 1);
}

TEST(SpawnTest, MissingProgramsAndHangingOnesEndCleanly) {
  EXPECT_FALSE(RunProgram({"tq-no-such-program"}, 16, 1000).started);
  EXPECT_FALSE(RunProgram({}, 16, 1000).started);
  ProgramResult hung = RunProgram({"sleep", "30"}, 16, 100);
  EXPECT_TRUE(hung.started);
  EXPECT_FALSE(hung.exited);
  // Closing its output does not make a program done: it is still ended at
  // the time limit instead of being waited for.
  ProgramResult quiet = RunProgram({"sh", "-c", "exec >&-; sleep 30"}, 16, 100);
  EXPECT_TRUE(quiet.started);
  EXPECT_FALSE(quiet.exited);
}

}  // namespace
