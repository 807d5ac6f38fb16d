// TqScanner in full screen while the screen changes size (a resolution
// changed, a monitor swapped), on a server that takes RandR's sizes as a
// monitor would: the viewer's full-screen window follows the screen, smaller
// and larger again, and the tool bar and the capture button stay whole on
// it, where the user can reach them; leaving brings the main window back.
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <string>

#include "app/FrameTools.h"
#include "app/viewer/ViewerOps.h"
#include "appwm/ScannerFullScreen.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

constexpr QSize kFirstSize(1600, 1000);

tqtest::PrivateDisplay display(kFirstSize.width(), kFirstSize.height(), tqtest::PrivateDisplay::Screen::kChangeable);

}  // namespace

bool DisplayReady() { return display.Ready(); }

namespace {

class ScannerFullScreenAcrossScreenSizes : public ScannerFullScreen {
 protected:
  void SetUp() override {
    ScannerFullScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!tqtest::HasProgram("xrandr")) GTEST_SKIP() << "no xrandr";
  }
  void TearDown() override {
    if (display.Ready() && ScreenArea().size() != kFirstSize) {
      tqtest::SetScreenSize(kFirstSize.width(), kFirstSize.height());
      tqtest::PumpUntil([] { return ScreenArea().size() == kFirstSize; }, std::chrono::seconds(10));
    }
    ScannerFullScreen::TearDown();
  }
};

TEST_F(ScannerFullScreenAcrossScreenSizes, ViewerAndOverlaysFollowTheScreenBothWays) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    frame.Notify({"click", "fullscreen", nullptr, 0, {}});
    ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
        << Describe(frame, viewer);
    SaveScreen("scanner-full-screen-1600x1000-before");
    for (const QSize size : {QSize(1280, 800), kFirstSize}) {
      const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
      SCOPED_TRACE("screen " + name);
      ASSERT_TRUE(tqtest::SetScreenSize(size.width(), size.height()));
      ASSERT_TRUE(tqtest::PumpUntil([&] { return ScreenArea().size() == size; }, std::chrono::seconds(10)));
      const bool followed = tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); },
                                              std::chrono::seconds(10));
      SaveScreen("scanner-full-screen-after-change-to-" + name);
      EXPECT_TRUE(followed) << Describe(frame, viewer);
      const QRect screen = ScreenArea();
      EXPECT_TRUE(screen.contains(frame.Tools()->ToolBar().geometry()));
      EXPECT_TRUE(screen.contains(frame.Tools()->CaptureButton().geometry()));
      EXPECT_EQ(frame.Tools()->ToolBar().geometry(), scanner::FullScreenToolBarPlace(screen.size()));
      EXPECT_EQ(frame.Tools()->CaptureButton().geometry(), scanner::FullScreenCapturePlace(screen.size()));
    }
    frame.Tools()->Ops().ExitFullScreen();
    ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer.isWindow(); }, std::chrono::seconds(10)));
    ExpectViewerInMainWindow(frame, viewer);
  });
}

}  // namespace
}  // namespace scannertest
