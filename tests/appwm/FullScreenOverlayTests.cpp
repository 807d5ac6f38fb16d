// TqScanner in full screen under openbox, on the real SDK with the virtual
// camera: each time the user enters full screen, the tool bar and the capture
// button stand over the viewer's full-screen window, where the user can reach
// them, and leaving by either road brings the main window back. With $TQ_SCREENSHOT_DIR set,
// the screen of each round is saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/AppTestSupport.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/toolbar/Overlays.h"
#include "app/viewer/ViewerOps.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

tqtest::PrivateDisplay display(kScreenWidth, kScreenHeight);

// Where `window` stands in the manager's stacking, -1 when it is not managed.
int StackingPlace(const std::vector<WId>& order, WId window) {
  const auto at = std::find(order.begin(), order.end(), window);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The share of the overlay's own pixels that the screen shows where it stands.
double ShareShownOnScreen(QWidget& overlay) {
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage own = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect place = overlay.geometry();
  if (own.size() != place.size() || !screen.rect().contains(place)) return 0;
  int same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == screen.pixel(place.x() + x, place.y() + y);
  return static_cast<double>(same) / (own.width() * own.height());
}

class ScannerFullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    for (const char* program : {"openbox", "xprop", "xwininfo"})
      if (!tqtest::HasProgram(program)) GTEST_SKIP() << "no " << program;
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    manager_ = tqtest::StartProgram({"openbox", "--sm-disable"});
    ASSERT_GT(manager_, 0);
    ASSERT_TRUE(tqtest::PumpUntil(tqtest::ManagerRunning, std::chrono::seconds(10)));
  }
  void TearDown() override {
    if (manager_ > 0) {
      tqtest::StopProgram(manager_);
      tqtest::PumpUntil([] { return !tqtest::ManagerRunning(); }, std::chrono::seconds(5));
    }
  }

  pid_t manager_ = -1;
  ScopedVirtualDevices virtualDevices_;
};

TEST_F(ScannerFullScreen, ToolBarAndCaptureButtonStandOverTheViewerRoundAfterRound) {
  WriteSettingsFile("[Camera]\nType=1\n");
  scanner::Sdk& sdk = scanner::RealSdk();
  ASSERT_EQ(sdk.InitSdk(), TQ_OK);
  {
    scanner::FrameWnd frame(sdk);
    frame.show();
    ASSERT_TRUE(tqtest::PumpUntil([&] { return sdk.GetImageOfViewer(frame.Viewer()) == TQ_OK; },
                                  std::chrono::seconds(20)));
    scanner::FrameTools& tools = *frame.Tools();
    QWidget* viewer = sdk.ViewerWindow(frame.Viewer());
    ASSERT_NE(viewer, nullptr);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      frame.Notify({"click", "fullscreen"});
      // Both overlays are shown, stacked by the manager over the viewer's
      // full-screen window, and the screen shows them.
      const auto overlaysOnTop = [&] {
        if (!viewer->isWindow() || !viewer->isFullScreen()) return false;
        if (!tools.ToolBar().isVisible() || !tools.CaptureButton().isVisible()) return false;
        const std::vector<WId> order = tqtest::ManagerStackingOrder();
        const int below = StackingPlace(order, viewer->winId());
        return below >= 0 && StackingPlace(order, tools.ToolBar().winId()) > below &&
               StackingPlace(order, tools.CaptureButton().winId()) > below &&
               ShareShownOnScreen(tools.ToolBar()) > 0.9 && ShareShownOnScreen(tools.CaptureButton()) > 0.9;
      };
      const bool onTop = tqtest::PumpUntil(overlaysOnTop, std::chrono::seconds(10));
      if (const char* folder = std::getenv("TQ_SCREENSHOT_DIR"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString("%1/scanner-full-screen-openbox-%2.png").arg(folder).arg(round));
      EXPECT_TRUE(onTop) << "tool bar " << ShareShownOnScreen(tools.ToolBar()) << " capture button "
                         << ShareShownOnScreen(tools.CaptureButton()) << " of their pixels on the screen";
      EXPECT_FALSE(frame.isVisible());

      // Left by the tool bar's button, or by the viewer's own road (its
      // double click), which the main window only hears of.
      if (round == 1) ASSERT_EQ(sdk.DisableViewerFullScreen(frame.Viewer()), TQ_OK);
      else tools.Ops().ExitFullScreen();
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer->isWindow(); },
                                    std::chrono::seconds(10)));
      EXPECT_FALSE(tools.ToolBar().isVisible());
      EXPECT_FALSE(tools.CaptureButton().isVisible());
      tqtest::PumpFor(std::chrono::milliseconds(100));
    }
    frame.close();
  }
  sdk.DeinitSdk();
}

}  // namespace
}  // namespace scannertest
