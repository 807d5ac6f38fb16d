// TqScanner in full screen while the screen changes size (a resolution
// changed, a monitor swapped), on a server that takes RandR's sizes as a
// monitor would: the viewer's full-screen window follows the screen, smaller
// and larger again, and the tool bar and the capture button stay whole on
// it, where the user can reach them; leaving brings the main window back,
// wholly on the screen as it is then. With $TQ_SCREENSHOT_DIR set, the
// screen of each round is saved there as a PNG to look at.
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

// The screen shrinks while the viewer covers it (the main window, hidden,
// stood at the bottom right of the larger screen): leaving full screen by
// the tool bar's button or by a double click in the picture brings the main
// window back wholly on the smaller screen, its title bar and buttons, 拍照
// and 全屏 within the available area; a window that was maximised comes
// back maximised over that area.
TEST_F(ScannerFullScreenAcrossScreenSizes, MainWindowComesBackWhollyOnAScreenThatShrank) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    struct Round {
      QSize screen;
      bool maximised;
      bool byDoubleClick;
    };
    for (const Round round : {Round{QSize(1280, 800), false, false}, Round{QSize(1024, 768), false, true},
                              Round{QSize(1280, 800), true, true}, Round{QSize(1024, 768), true, false}}) {
      const std::string name = std::to_string(round.screen.width()) + "x" + std::to_string(round.screen.height()) +
                               (round.maximised ? "-maximised" : "-normal") +
                               (round.byDoubleClick ? "-double-click" : "-exit-button");
      SCOPED_TRACE(name);
      const WId main = frame.winId();
      const QRect first = QGuiApplication::primaryScreen()->availableGeometry();
      const QRect corner(first.bottomRight() - QPoint(frame.width() - 1, frame.height() - 1), frame.size());
      frame.setGeometry(corner);
      ASSERT_TRUE(tqtest::PumpUntil([&] { return tqtest::ServerGeometry(main) == corner; }, std::chrono::seconds(10)));
      if (round.maximised) {
        frame.Notify({"click", "maxbtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] {
          return frame.isMaximized() && HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        }, std::chrono::seconds(10)));
      }
      frame.Notify({"click", "fullscreen", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      ASSERT_TRUE(tqtest::SetScreenSize(round.screen.width(), round.screen.height()));
      ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      ASSERT_EQ(ScreenArea().size(), round.screen);

      if (round.byDoubleClick) {
        tqtest::ProgramOutput({"xdotool", "mousemove", std::to_string(round.screen.width() / 2),
                               std::to_string(round.screen.height() / 2), "click", "--repeat", "2", "--delay", "80",
                               "1"});
      } else {
        frame.Tools()->Ops().ExitFullScreen();
      }
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && tqtest::Viewable(main) && !viewer.isWindow(); },
                                    std::chrono::seconds(10)));
      if (round.maximised) {
        // Maximised over the smaller screen's whole available area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(tqtest::PumpUntil([&] {
          return frame.isMaximized() && HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                 frame.geometry() == area && tqtest::ServerGeometry(main) == area;
        }, std::chrono::seconds(10)));
      }
      const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
      const auto onScreen = [&] {
        const std::optional<QRect> atServer = tqtest::ServerGeometry(main);
        return atServer && work.contains(*atServer) && *atServer == frame.geometry() &&
               ShareShownOnScreen(frame) > 0.9;
      };
      const bool whole = tqtest::PumpUntil(onScreen, std::chrono::seconds(10));
      SaveScreen("window-after-shrink-" + name);
      const QRect at = tqtest::ServerGeometry(main).value_or(QRect());
      EXPECT_TRUE(whole) << "main window at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                         << " on an available area of " << work.width() << "x" << work.height() << ", "
                         << ShareShownOnScreen(frame) << " of its pixels on the screen";
      for (const char* part : {"title_bar", "minbtn", "closebtn", "capture", "fullscreen"}) {
        const QWidget* widget = frame.Ui().Find(part);
        ASSERT_NE(widget, nullptr) << part;
        const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        EXPECT_TRUE(widget->isVisible() && work.contains(global)) << part;
      }
      ExpectViewerInMainWindow(frame, viewer);
      if (round.maximised) {
        // Restored, it goes back to its place before maximising as much of
        // it as the smaller screen holds.
        frame.Notify({"click", "restorebtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] {
          return !frame.isMaximized() && !HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        }, std::chrono::seconds(10)));
        const bool restoredWhole = tqtest::PumpUntil(onScreen, std::chrono::seconds(10));
        SaveScreen("window-restored-after-shrink-" + name);
        const QRect restored = tqtest::ServerGeometry(main).value_or(QRect());
        EXPECT_TRUE(restoredWhole) << "restored to " << restored.x() << "," << restored.y() << " "
                                   << restored.width() << "x" << restored.height();
      }

      ASSERT_TRUE(tqtest::SetScreenSize(kFirstSize.width(), kFirstSize.height()));
      ASSERT_TRUE(tqtest::PumpUntil([] { return ScreenArea().size() == kFirstSize; }, std::chrono::seconds(10)));
    }
  });
}

}  // namespace
}  // namespace scannertest
