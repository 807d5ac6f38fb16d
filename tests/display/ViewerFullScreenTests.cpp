// Full screen: the window leaves its parent to cover the screen and comes
// back to its place (the last one given meanwhile), with one event each way; asked from another thread the
// change is made before the call returns; calls racing the viewer's destroy
// give 0 or 4 and never touch a window that is gone.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <future>
#include <thread>

#include "ViewerFixture.h"
#include "display/viewer/ViewerWidget.h"

namespace {

using namespace viewertest;

class ViewerFullScreenTest : public ViewerTest {
 protected:
  QWidget* Widget() { return Record().widget; }
  int32_t IsFullScreen() {
    int32_t value = -1;
    EXPECT_EQ(TqIsViewerFullScreen(viewer_, &value), TQ_OK);
    return value;
  }
  int FullScreenEvents() const {
    int count = 0;
    for (const Event& e : events_) count += e.event == TQ_VIEWER_EVENT_FULLSCREEN ? 1 : 0;
    return count;
  }
  void ExpectCoversTheScreen() {
    ASSERT_TRUE(Widget()->isWindow());
    EXPECT_TRUE(Widget()->isVisible());
    EXPECT_TRUE(Widget()->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(Widget()->geometry(), QGuiApplication::primaryScreen()->geometry());
  }
  void ExpectBackInTheParent(const QRect& place) {
    EXPECT_FALSE(Widget()->isWindow());
    EXPECT_EQ(Widget()->parentWidget(), reinterpret_cast<QWidget*>(window_));
    EXPECT_TRUE(Widget()->isVisible());
    EXPECT_EQ(Widget()->geometry(), place);
  }
};

TEST_F(ViewerFullScreenTest, EntersAndLeavesOnceWithOneEventEachWay) {
  const TqRect place{20, 30, 420, 330};
  ASSERT_EQ(TqSetViewerPosition(viewer_, &place), TQ_OK);
  events_.clear();
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(TqDisableViewerFullScreen(viewer_), TQ_OK);  // not full screen: nothing
  EXPECT_EQ(FullScreenEvents(), 0);

  for (int round = 0; round < 2; ++round) {
    events_.clear();
    EXPECT_EQ(TqEnableViewerFullScreen(viewer_), TQ_OK);
    EXPECT_EQ(IsFullScreen(), 1);
    ExpectCoversTheScreen();
    EXPECT_EQ(TqEnableViewerFullScreen(viewer_), TQ_OK);  // already: no second event
    EXPECT_EQ(FullScreenEvents(), 1);
    for (const Event& e : events_)
      if (e.event == TQ_VIEWER_EVENT_FULLSCREEN) {
        EXPECT_EQ(e.param, 0);
      }

    EXPECT_EQ(TqDisableViewerFullScreen(viewer_), TQ_OK);
    EXPECT_EQ(IsFullScreen(), 0);
    ExpectBackInTheParent(QRect(20, 30, 400, 300));
    EXPECT_EQ(FullScreenEvents(), 2);
  }
}

// The parent is laid out again while the viewer covers the screen (its
// owner resized it): the viewer stays full screen and goes back to the new
// place.
TEST_F(ViewerFullScreenTest, PositionGivenInFullScreenIsWhereItComesBack) {
  const TqRect place{20, 30, 420, 330};
  ASSERT_EQ(TqSetViewerPosition(viewer_, &place), TQ_OK);
  ASSERT_EQ(TqEnableViewerFullScreen(viewer_), TQ_OK);
  for (const TqRect later : {TqRect{10, 10, 310, 210}, TqRect{5, 40, 605, 440}}) {
    ASSERT_EQ(TqSetViewerPosition(viewer_, &later), TQ_OK);
    EXPECT_EQ(IsFullScreen(), 1);
    ExpectCoversTheScreen();
  }
  ASSERT_EQ(TqDisableViewerFullScreen(viewer_), TQ_OK);
  ExpectBackInTheParent(QRect(5, 40, 600, 400));
}

TEST_F(ViewerFullScreenTest, DoubleClickLeavesFullScreen) {
  ASSERT_EQ(TqEnableViewerFullScreen(viewer_), TQ_OK);
  events_.clear();
  QTest::mouseDClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_EQ(IsFullScreen(), 0);
  EXPECT_EQ(FullScreenEvents(), 1);
  ExpectBackInTheParent(QRect(0, 0, 1000, 1000));
}

TEST_F(ViewerFullScreenTest, ArgumentsAndStaleHandles) {
  EXPECT_EQ(TqIsViewerFullScreen(viewer_, nullptr), TQ_E_BAD_ARGUMENT);
  int32_t value = 0;
  for (TqViewer handle : {static_cast<TqViewer>(nullptr), viewer_}) {
    if (handle) {
      ASSERT_EQ(TqDestroyViewer(handle), TQ_OK);
      viewer_ = nullptr;
    }
    EXPECT_EQ(TqEnableViewerFullScreen(handle), TQ_E_NULL_HANDLE);
    EXPECT_EQ(TqDisableViewerFullScreen(handle), TQ_E_NULL_HANDLE);
    EXPECT_EQ(TqIsViewerFullScreen(handle, &value), TQ_E_NULL_HANDLE);
  }
}

// From another thread the call returns once the window has changed: the
// state read right after it is the new one.
TEST_F(ViewerFullScreenTest, FromAnotherThreadTheChangeIsMadeBeforeTheCallReturns) {
  auto run = std::async(std::launch::async, [viewer = viewer_] {
    std::vector<int32_t> seen;
    for (int round = 0; round < 3; ++round) {
      int32_t value = -1;
      seen.push_back(TqEnableViewerFullScreen(viewer));
      TqIsViewerFullScreen(viewer, &value);
      seen.push_back(value);
      seen.push_back(TqDisableViewerFullScreen(viewer));
      TqIsViewerFullScreen(viewer, &value);
      seen.push_back(value);
    }
    return seen;
  });
  ASSERT_TRUE(tqtest::PumpUntil(
      [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::seconds(20)));
  EXPECT_EQ(run.get(), (std::vector<int32_t>{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(FullScreenEvents(), 6);
  ExpectBackInTheParent(QRect(0, 0, 1000, 1000));
}

// Three threads switch full screen while the window thread makes and
// destroys viewers: every call gives 0 or 4, and none touches a window that
// is gone (ASan and TSan builds run this too).
TEST(ViewerFullScreenRace, CallsRacingTheDestroyGive0Or4) {
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqWnd parent = nullptr;
  ASSERT_EQ(TqCreateTopLevelWindow(L"race", 200, 150, &parent), TQ_OK);

  // Shared with the threads on the heap: on a time-out they are left behind.
  struct Shared {
    std::atomic<TqViewer> current{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::atomic<int> unexpected{0};
    std::atomic<int> calls{0};
  };
  auto shared = std::make_shared<Shared>();
  constexpr int kThreads = 3;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    ++shared->running;
    threads.emplace_back([shared, t] {
      int32_t value = 0;
      for (int i = 0; !shared->stop.load(); ++i) {
        const TqViewer viewer = shared->current.load();
        if (!viewer) continue;
        // Mostly calls that find the window already full screen: cheap for
        // the window thread, so the callers keep up with the destroys.
        TqResult r = TQ_OK;
        if (i % 64 == t)
          r = TqDisableViewerFullScreen(viewer);
        else if (i % 2)
          r = TqEnableViewerFullScreen(viewer);
        else
          r = TqIsViewerFullScreen(viewer, &value);
        if (r != TQ_OK && r != TQ_E_NULL_HANDLE) ++shared->unexpected;
        ++shared->calls;
      }
      --shared->running;
    });
  }

  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds; ++round) {
    TqViewer viewer = nullptr;
    ASSERT_EQ(TqCreateViewer(parent, nullptr, nullptr, &viewer), TQ_OK);
    const TqRect place{0, 0, 160, 120};
    ASSERT_EQ(TqSetViewerPosition(viewer, &place), TQ_OK);
    shared->current = viewer;
    tqtest::PumpFor(std::chrono::milliseconds(round % 4));
    // Destroyed with the calls of the other threads still queued for it.
    ASSERT_EQ(TqDestroyViewer(viewer), TQ_OK);
    tqtest::PumpFor(std::chrono::milliseconds(round % 2));
  }
  shared->stop = true;
  const bool ended = tqtest::PumpUntil([&] { return shared->running.load() == 0; }, std::chrono::seconds(20));
  for (std::thread& thread : threads) {
    if (ended)
      thread.join();
    else
      thread.detach();
  }
  ASSERT_TRUE(ended) << "a call waited for ever for the window thread";
  EXPECT_EQ(shared->unexpected.load(), 0);
  EXPECT_GT(shared->calls.load(), 0);
  EXPECT_EQ(TqDestroyTopLevelWindow(parent), TQ_OK);
  tqtest::PumpFor(std::chrono::milliseconds(1));
  TqDeinitSdk();
}

}  // namespace
