/*
 * Tests EventTarget, which runs a message handler on the thread that created it. Posts from a
 * worker must arrive in order on that owner thread. Send runs the handler directly on the owner,
 * while callers on other threads block until the owner pumps. Timers deliver kTimerMessage with
 * their id, and destroying a target drops whatever is still queued for it. Nothing is delivered
 * until the test thread pumps through PumpUntil or PumpFor.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/EventTarget.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

struct Received {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool onOwner;
};

TEST(EventTargetTest, PostedMessagesArriveOnTheOwnerThreadInOrder) {
  std::vector<Received> received;
  // The handler cannot name `owned` in its own initializer, so it reads this pointer; it is set
  // before any pump delivers a message.
  EventTarget* target = nullptr;
  EventTarget owned([&](uint32_t m, uintptr_t w, intptr_t l) -> intptr_t {
    received.push_back({m, w, l, target->OnOwnerThread()});
    return 0;
  });
  target = &owned;
  std::thread worker([&] {
    EXPECT_FALSE(owned.OnOwnerThread());
    for (uintptr_t i = 0; i < 50; ++i) owned.Post(kUserMessage + 1, i, -static_cast<intptr_t>(i));
  });
  // Joined before pumping, so all 50 posts are queued before any is delivered, which makes the
  // order check meaningful.
  worker.join();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return received.size() == 50; }));
  for (uintptr_t i = 0; i < 50; ++i) {
    EXPECT_EQ(received[i].message, kUserMessage + 1);
    EXPECT_EQ(received[i].wParam, i);
    EXPECT_EQ(received[i].lParam, -static_cast<intptr_t>(i));
    EXPECT_TRUE(received[i].onOwner);
  }
}

TEST(EventTargetTest, SendCallsDirectlyOnTheOwnerAndWaitsFromOtherThreads) {
  Qt::HANDLE handledOn = nullptr;
  EventTarget target([&](uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    handledOn = QThread::currentThreadId();
    return static_cast<intptr_t>(m + w);
  });
  EXPECT_EQ(target.Send(kUserMessage, 5), static_cast<intptr_t>(kUserMessage + 5));

  std::atomic<intptr_t> fromWorker{-1};
  // The worker's Send blocks until the test thread pumps, so the join must come after PumpUntil or
  // both threads wait.
  std::thread worker([&] { fromWorker = target.Send(kUserMessage, 7); });
  ASSERT_TRUE(tqtest::PumpUntil([&] { return fromWorker != -1; }));
  worker.join();
  EXPECT_EQ(fromWorker, static_cast<intptr_t>(kUserMessage + 7));
  // handledOn was last written for the worker's Send, so this shows that call also ran on the
  // owner thread.
  EXPECT_EQ(handledOn, QThread::currentThreadId());
}

TEST(EventTargetTest, TimersFireWithTheirIdsAndStopWhenKilled) {
  std::vector<uintptr_t> fired;
  EventTarget target([&](uint32_t m, uintptr_t w, intptr_t) -> intptr_t {
    if (m == kTimerMessage) fired.push_back(w);
    return 0;
  });
  // The call from another thread only takes effect once the owner pumps.
  std::thread worker([&] { target.SetTimer(7, 1); });  // queued to the owner
  worker.join();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return fired.size() >= 3; }));
  EXPECT_TRUE(target.HasTimer(7));
  for (uintptr_t id : fired) EXPECT_EQ(id, 7u);

  std::thread killer([&] { target.KillTimer(7); });
  killer.join();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !target.HasTimer(7); }));
  fired.clear();
  // Pumping 30 ms after the kill shows no tick was left queued.
  tqtest::PumpFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(fired.empty());

  target.SetTimer(3, 1);
  target.SetTimer(3, 1);  // restarts, does not add a second timer
  ASSERT_TRUE(tqtest::PumpUntil([&] { return fired.size() >= 2; }));
  for (uintptr_t id : fired) EXPECT_EQ(id, 3u);
}

TEST(EventTargetTest, DestroyingTheTargetDropsQueuedMessagesEvenFromItsOwnHandler) {
  int calls = 0;
  auto target = std::make_unique<EventTarget>([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++calls; });
  target->Post(kUserMessage);
  // Destroyed before any pump, so the posted message must never run.
  target.reset();
  tqtest::PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, 0);

  EventTarget* selfDestroying = nullptr;
  selfDestroying = new EventTarget([&](uint32_t, uintptr_t, intptr_t) -> intptr_t {
    ++calls;
    delete selfDestroying;  // as a callback that destroys its reporting object
    return 0;
  });
  selfDestroying->Post(kUserMessage);
  selfDestroying->Post(kUserMessage);
  tqtest::PumpFor(std::chrono::milliseconds(20));
  // The first delivery deletes the target, so the second queued post is dropped and calls stays at
  // 1.
  EXPECT_EQ(calls, 1);
}

}  // namespace
