/*
 * Checks that acquiring the application reuses an existing Qt application and never destroys it,
 * that pumping events delivers a posted message, and that a quit request ends RunEventLoop with
 * its code, even when made before the loop runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "platform/Application.h"
#include "platform/GuiApplication.h"
#include "platform/EventTarget.h"

using namespace platform;

namespace {

TEST(ApplicationTest, AnExistingApplicationIsUsedAndKept) {
  QCoreApplication* before = QCoreApplication::instance();
  ASSERT_NE(before, nullptr);
  AcquireApplication();
  EXPECT_EQ(QCoreApplication::instance(), before);
  EXPECT_TRUE(OnApplicationThread());
  ReleaseApplication();
  EXPECT_EQ(QCoreApplication::instance(), before) << "the program's own application is never destroyed";
}

TEST(ApplicationTest, ProcessingEventsDeliversPostedMessagesAndTheLoopQuitsOnRequest) {
  int delivered = 0;
  EventTarget target([&](uint32_t, uintptr_t, intptr_t) -> intptr_t { return ++delivered; });
  target.Post(kUserMessage);
  ProcessEventsFor(0);
  EXPECT_EQ(delivered, 1);

  // The quit may land before RunEventLoop starts; either way the loop returns its code.
  std::thread quitter([] { QuitEventLoop(7); });
  const int code = RunEventLoop();
  quitter.join();
  EXPECT_EQ(code, 7);
}

TEST(ApplicationTest, AQuitAskedBeforeTheLoopEndsItOnceAndIsThenUsedUp) {
  ASSERT_TRUE(QuitEventLoop(3));
  ASSERT_TRUE(QuitEventLoop(4));
  ProcessEventsFor(0);  // pumping alone does not take the request
  EXPECT_EQ(RunEventLoop(), 4) << "the latest code wins";

  bool ranOn = false;
  // Both earlier requests were used up, so only this timer's quit, fired inside the second loop,
  // can end it.
  QTimer::singleShot(20, [&] {
    ranOn = true;
    QuitEventLoop(5);
  });
  EXPECT_EQ(RunEventLoop(), 5);
  EXPECT_TRUE(ranOn) << "the earlier requests were used up by the first loop";
}

}  // namespace
