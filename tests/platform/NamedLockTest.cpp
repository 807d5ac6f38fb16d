/*
 * Tests NamedLock, a lock held through a file in the runtime folder. The lock excludes other
 * objects of the same name, is not recursive, keeps threads from overlapping, and is released when
 * a holding process is killed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "platform/NamedLock.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

TEST(NamedLockTest, LockFileLivesInTheRuntimeFolderWithAPlainName) {
  NamedLock lock(L"{2988404C-F754}/../x y");
  const std::string path = lock.FilePath();
  // '/', '.' and ' ' each become '_', so "/../x y" turns into "____x_y", while braces and dashes
  // stay.
  EXPECT_EQ(path, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tq-{2988404C-F754}____x_y.lock");
  lock.Lock();
  EXPECT_TRUE(std::filesystem::exists(path));
  lock.Unlock();
}

TEST(NamedLockTest, OneHolderAtATimeAcrossObjectsOfTheSameName) {
  NamedLock first(L"shared-name");
  NamedLock second(L"shared-name");
  first.Lock();
  EXPECT_FALSE(second.TryLock());
  EXPECT_FALSE(first.TryLock()) << "not recursive: a second take must wait";
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
  second.Unlock();
}

TEST(NamedLockTest, ThreadsNeverOverlapInsideTheLock) {
  NamedLock lock(L"counter");
  int inside = 0, overlaps = 0, total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        NamedLockGuard hold(lock);
        // `inside` counts how many threads hold the lock at once; any count above 1 is an overlap.
        if (++inside != 1) ++overlaps;
        ++total;
        std::this_thread::yield();
        --inside;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  // 4 threads times 200 rounds.
  EXPECT_EQ(total, 800);
}

TEST(NamedLockTest, AHolderThatDiesReleasesTheLock) {
  const std::string ready = tqtest::TestDir() + "/holder-ready";
  const pid_t holder = platformtest::StartChild({"hold", "dying-holder", ready});
  ASSERT_GT(holder, 0);
  // Waits for the child's ready file, so the child already holds the lock when it is tried.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(20)));

  NamedLock lock(L"dying-holder");
  EXPECT_FALSE(lock.TryLock()) << "the other process holds it";
  kill(holder, SIGKILL);
  // Reaps the child before Lock, so the holder is gone when the lock is taken.
  platformtest::WaitChild(holder);
  lock.Lock();  // waits without limit: must return now that the holder is gone
  lock.Unlock();
}

}  // namespace
