// Threads: window exports refuse other threads without changing anything;
// frames, toggles and zooming run at once from three threads; a viewer is
// destroyed while frames are still being written.
#include <atomic>
#include <cwchar>
#include <functional>
#include <thread>

#include "ViewerFixture.h"
#include "display/viewer/ViewerLayout.h"
#include "display/viewer/ViewerWidget.h"

namespace {

using viewertest::SolidFrame;

// The join finishes the other thread before result is read, so the lambda's write through the
// reference is complete; -1 is only the starting value and every call overwrites it.
TqResult OnOtherThread(const std::function<TqResult()>& call) {
  TqResult result = -1;
  std::thread([&] { result = call(); }).join();
  return result;
}

class ViewerThreadTest : public viewertest::ViewerTest {};

TEST_F(ViewerThreadTest, WindowExportsFromAnotherThreadGive6AndChangeNothing) {
  const auto frame = SolidFrame(64, 48, 1, 2, 3);
  Show(*frame);
  const auto back = SolidFrame(4, 4, 9, 9, 9);
  const TqRect rect{10, 10, 200, 200};
  int32_t value = 0;
  // Each case pairs a name for the failure message with a lambda that captures by reference, so
  // viewer_, rect, back and value are read on the other thread when the call runs.
  const struct {
    const char* name;
    std::function<TqResult()> call;
  } cases[] = {
      {"TqDestroyViewer", [&] { return TqDestroyViewer(viewer_); }},
      {"TqSetViewerPosition", [&] { return TqSetViewerPosition(viewer_, &rect); }},
      {"TqSetViewerBkColor", [&] { return TqSetViewerBkColor(viewer_, 0x123456); }},
      {"TqSetViewerBkImage", [&] { return TqSetViewerBkImage(viewer_, back.get()); }},
      {"TqSetViewerStretching", [&] { return TqSetViewerStretching(viewer_, 1); }},
      {"TqSetViewerFrImage", [&] { return TqSetViewerFrImage(viewer_, nullptr); }},
      {"TqSetViewerFrIcon", [&] { return TqSetViewerFrIcon(viewer_, nullptr); }},
      {"TqSetViewerFrText", [&] { return TqSetViewerFrText(viewer_, L"x"); }},
      {"TqRotateViewerMirror", [&] { return TqRotateViewerMirror(viewer_); }},
      {"TqRotateViewerFlip", [&] { return TqRotateViewerFlip(viewer_); }},
      {"TqRotateViewerLeft", [&] { return TqRotateViewerLeft(viewer_); }},
      {"TqRotateViewerRight", [&] { return TqRotateViewerRight(viewer_); }},
      {"TqRotateViewer180", [&] { return TqRotateViewer180(viewer_); }},
      {"TqSetViewerDirection", [&] { return TqSetViewerDirection(viewer_, 5); }},
      {"TqGetViewerDirection", [&] { return TqGetViewerDirection(viewer_, &value); }},
  };
  // TqDestroyViewer comes first and every later case still passes viewer_, so the run also shows
  // that the refused destroy left the handle usable.
  for (const auto& c : cases) EXPECT_EQ(OnOtherThread(c.call), TQ_E_WRONG_THREAD) << c.name;
  // Arguments are tested before the thread.
  const TqRect empty{10, 10, 10, 200};
  // A rectangle whose left and right are both 10 has no width. Getting TQ_E_BAD_ARGUMENT rather
  // than TQ_E_WRONG_THREAD from the other thread shows the arguments are tested first. Direction 9
  // is refused the same way, while 5 above got past that test.
  EXPECT_EQ(OnOtherThread([&] { return TqSetViewerPosition(viewer_, &empty); }), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(OnOtherThread([&] { return TqSetViewerDirection(viewer_, 9); }), TQ_E_BAD_ARGUMENT);

  // The record must hold none of the values the refused calls carried: not colour 0x123456, not
  // the 4 x 4 back image, not stretch 1, not text "x", not direction 5 and not the 10,10,200,200
  // place.
  TqViewerRec& v = Record();
  EXPECT_EQ(v.backColor, 0xC0AC00u);
  EXPECT_FALSE(v.backImage);
  EXPECT_EQ(v.stretch, 0);
  EXPECT_TRUE(v.foreText.empty());
  EXPECT_EQ(v.direction, 1);
  EXPECT_EQ(v.widget->geometry(), QRect(0, 0, 1000, 1000));
  // Making windows belongs to the GUI thread too.
  TqViewer other = nullptr;
  EXPECT_EQ(OnOtherThread([&] { return TqCreateViewer(window_, nullptr, nullptr, &other); }), TQ_E_WRONG_THREAD);
  EXPECT_EQ(other, nullptr);
  TqWnd top = nullptr;
  EXPECT_EQ(OnOtherThread([&] { return TqCreateTopLevelWindow(nullptr, 10, 10, &top); }), TQ_E_WRONG_THREAD);
  // Any-thread exports work from there.
  EXPECT_EQ(OnOtherThread([&] { return TqEnableViewerReverse(viewer_); }), TQ_OK);
  // The export returns TQ_OK at once, but the widget is hidden on the window thread, so events are
  // pumped until it is.
  EXPECT_EQ(OnOtherThread([&] { return TqSetViewerVisible(viewer_, 0); }), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !v.widget->isVisible(); }));
}

// A null parent, a parent that is not a window and a null out pointer each give TQ_E_BAD_ARGUMENT,
// while a null viewer gives TQ_E_NULL_HANDLE.
TEST_F(ViewerThreadTest, HandlesAndParents) {
  TqViewer made = nullptr;
  EXPECT_EQ(TqCreateViewer(nullptr, nullptr, nullptr, &made), TQ_E_BAD_ARGUMENT);
  int notAWindow = 0;
  // The address of a local int is not a window the library made; it is refused and made is left
  // nullptr.
  EXPECT_EQ(TqCreateViewer(reinterpret_cast<TqWnd>(&notAWindow), nullptr, nullptr, &made), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(TqCreateViewer(window_, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyViewer(nullptr), TQ_E_NULL_HANDLE);

  ASSERT_EQ(TqCreateViewer(window_, nullptr, nullptr, &made), TQ_OK);
  TqWnd window = nullptr;
  ASSERT_EQ(TqGetViewerHWND(made, &window), TQ_OK);
  EXPECT_NE(window, nullptr);
  ASSERT_EQ(TqDestroyViewer(made), TQ_OK);
  // A destroyed viewer is a stale handle, never followed.
  EXPECT_EQ(TqDestroyViewer(made), TQ_E_NULL_HANDLE);
  const auto frame = SolidFrame(8, 8, 0, 0, 0);
  EXPECT_EQ(TqWriteImageToViewer(made, frame.get()), TQ_E_NULL_HANDLE);
}

TEST_F(ViewerThreadTest, ParentDestroyedBeforeTheViewer) {
  TqWnd parent = nullptr;
  ASSERT_EQ(TqCreateTopLevelWindow(L"short-lived", 200, 200, &parent), TQ_OK);
  TqViewer viewer = nullptr;
  ASSERT_EQ(TqCreateViewer(parent, nullptr, nullptr, &viewer), TQ_OK);
  ASSERT_EQ(TqDestroyTopLevelWindow(parent), TQ_OK);
  // A second destroy of the same top-level window is refused with TQ_E_BAD_ARGUMENT, while the
  // viewer it parented still takes frames, a position and its own destroy.
  EXPECT_EQ(TqDestroyTopLevelWindow(parent), TQ_E_BAD_ARGUMENT);
  const auto frame = SolidFrame(8, 8, 0, 0, 0);
  EXPECT_EQ(TqWriteImageToViewer(viewer, frame.get()), TQ_OK);
  const TqRect rect{0, 0, 10, 10};
  EXPECT_EQ(TqSetViewerPosition(viewer, &rect), TQ_OK);
  EXPECT_EQ(TqDestroyViewer(viewer), TQ_OK);
}

// A writer at full rate, toggles and watermark updates from a second
// thread, zooming on the window thread, all at once.
TEST_F(ViewerThreadTest, WriterTogglesAndZoomTogether) {
  // The font and the text watermark give the writer thread a mark to update on every frame while
  // the other threads work.
  TqFontInfo info{};
  info.height = -16;
  std::wcscpy(info.faceName, L"DejaVu Sans");
  TqFont font = nullptr;
  ASSERT_EQ(TqCreateFont(&info, &font), TQ_OK);
  WatermarkInfo stamp{};
  stamp.type = TQ_WATERMARK_TEXT;
  stamp.mask = 0x7f;
  std::wcscpy(stamp.text, L"00:00:00");
  stamp.font = font;
  stamp.opacity = 255;
  stamp.position = TQ_WATERMARK_BOTTOM_RIGHT;
  stamp.size = 500;
  TqWatermark mark = nullptr;
  ASSERT_EQ(TqAddViewerWatermark(viewer_, &stamp, &mark), TQ_OK);

  // Small enough for the thread checker to get through quickly.
  const TqRect small{0, 0, 200, 150};
  ASSERT_EQ(TqSetViewerPosition(viewer_, &small), TQ_OK);
  constexpr int kFrames = 100;
  // Counts the two helper threads still running; the window thread keeps zooming and pumping until
  // both have decremented it.
  std::atomic<int> running{2};
  std::thread writer([&] {
    // The frames have swapped sizes, 160 x 120 and 120 x 160. The test i % 20 < 10 picks a for
    // frames 0 to 9 and b for 10 to 19, and so on, so the picture geometry keeps changing under
    // the zooming.
    const auto a = SolidFrame(160, 120, 10, 20, 30), b = SolidFrame(120, 160, 30, 20, 10);
    for (int i = 0; i < kFrames; ++i) {
      // Index 7 is the last character of "00:00:00", so the text cycles from "00:00:00" to
      // "00:00:09"; the update's result is not checked.
      stamp.text[7] = static_cast<wchar_t>(L'0' + i % 10);
      TqUpdateViewerWatermark(viewer_, mark, &stamp);
      EXPECT_EQ(TqWriteImageToViewer(viewer_, (i % 20 < 10 ? a : b).get()), TQ_OK);
    }
    --running;
  });
  std::thread toggler([&] {
    for (int i = 0; i < kFrames; ++i) {
      TqEnableViewerColorTransform(viewer_, 1 + i % 2);
      TqEnableViewerReverse(viewer_);
      TqDisableViewerColorTransform(viewer_);
      TqDisableViewerReverse(viewer_);
      int32_t w = 0;
      TqGetImageOfViewer(viewer_, &w, nullptr, nullptr);
    }
    --running;
  });
  TqViewerRec& v = Record();
  int zooms = 0;
  while (running.load() > 0) {
    {
      // viewRect is read and changed under overlayLock, and only while viewValid is set. The scale
      // alternates between 1.2 and 1/1.2, so a 200-wide view goes to 240 and back to 200 instead
      // of growing.
      std::lock_guard lock(v.overlayLock);
      if (v.viewValid) {
        const float scale = zooms++ % 2 ? 1.0f / 1.2f : 1.2f;
        tq::display::ApplyViewerZoom(v, v.viewRect.Width() * scale, v.viewRect.Height() * scale, std::nullopt);
      }
    }
    tqtest::PumpFor(std::chrono::milliseconds(2));
  }
  writer.join();
  toggler.join();
  Settle();
  int32_t width = 0;
  EXPECT_EQ(TqGetImageOfViewer(viewer_, &width, nullptr, nullptr), TQ_OK);
  EXPECT_EQ(TqDestroyFont(font), TQ_OK);
}

// The writer stops at its first result other than TQ_OK and keeps it in last. The viewer is
// destroyed only after five frames, so the writer must see TQ_E_NULL_HANDLE; last would stay TQ_OK
// only if all 100000 writes finished first.
TEST_F(ViewerThreadTest, DestroyWithFramesInFlight) {
  // A window of its own: a viewer lying over another one would be painted
  // through a clip of many rectangles.
  TqWnd own = nullptr;
  ASSERT_EQ(TqCreateTopLevelWindow(nullptr, 300, 300, &own), TQ_OK);
  TqViewer doomed = nullptr;
  ASSERT_EQ(TqCreateViewer(own, nullptr, nullptr, &doomed), TQ_OK);
  const TqRect rect{0, 0, 300, 300};
  ASSERT_EQ(TqSetViewerPosition(doomed, &rect), TQ_OK);
  std::atomic<int> written{0};
  std::atomic<TqResult> last{TQ_OK};
  std::thread writer([&] {
    const auto frame = SolidFrame(640, 480, 1, 2, 3);
    for (int i = 0; i < 100000; ++i) {
      const TqResult r = TqWriteImageToViewer(doomed, frame.get());
      if (r != TQ_OK) {
        last = r;
        return;
      }
      ++written;
    }
  });
  ASSERT_TRUE(tqtest::PumpUntil([&] { return written.load() >= 5; }));
  EXPECT_EQ(TqDestroyViewer(doomed), TQ_OK);
  writer.join();
  EXPECT_EQ(last.load(), TQ_E_NULL_HANDLE);
  tqtest::PumpFor(std::chrono::milliseconds(5));  // repaints still queued are dropped
  EXPECT_EQ(TqDestroyTopLevelWindow(own), TQ_OK);
}

}  // namespace

namespace {

// Work carried to the window thread from another one runs there while the
// caller waits.
TEST_F(ViewerThreadTest, WorkRunsOnTheWindowThreadWhileTheCallerWaits) {
  // RunAndWait is called from a plain std::thread. Its work can only run when the window thread
  // pumps events, which PumpUntil does while the caller is blocked.
  tq::display::ViewerWidget* widget = Record().widget;
  QThread* ranOn = nullptr;
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    widget->RunAndWait([&] { ranOn = QThread::currentThread(); });
    returned = true;
  });
  ASSERT_TRUE(tqtest::PumpUntil([&] { return returned.load(); }));
  caller.join();
  EXPECT_EQ(ranOn, widget->thread());
}

}  // namespace

namespace {

// A callback may destroy its own viewer: the window goes once its handler
// has returned.
TEST_F(ViewerThreadTest, CallbackDestroysItsViewer) {
  struct Holder {
    TqViewer viewer = nullptr;
    int destroyed = 0;
  } holder;
  // A captureless lambda, so it converts to the callback pointer. It destroys only its own viewer
  // and only on TQ_VIEWER_EVENT_LAYOUT, and it counts each destroy that returns TQ_OK.
  const auto destroy = [](TqViewer viewer, int32_t event, intptr_t, void* user) {
    auto* h = static_cast<Holder*>(user);
    if (event == TQ_VIEWER_EVENT_LAYOUT && viewer == h->viewer && TqDestroyViewer(viewer) == TQ_OK) ++h->destroyed;
  };
  ASSERT_EQ(TqCreateViewer(window_, destroy, &holder, &holder.viewer), TQ_OK);
  const TqRect rect{0, 0, 100, 100};
  ASSERT_EQ(TqSetViewerPosition(holder.viewer, &rect), TQ_OK);  // the resize sends event 1
  // destroyed is already 1 when TqSetViewerPosition returns, so the layout event was delivered
  // during that call.
  EXPECT_EQ(holder.destroyed, 1);
  // holder.viewer still holds the old value, so the position call now meets a stale handle.
  EXPECT_EQ(TqSetViewerPosition(holder.viewer, &rect), TQ_E_NULL_HANDLE);
  tqtest::PumpFor(std::chrono::milliseconds(5));
}

}  // namespace
