// TqScanner in full screen under openbox, on the real SDK with the virtual
// camera: each time the user enters full screen, from a normal or a
// maximised main window, the viewer's window covers the screen in the
// manager's full-screen state with the tool bar and the capture button over
// it, where the user can reach them; it stays so when the hidden main window
// changes size meanwhile, and leaving by either road brings the main window
// back. With $TQ_SCREENSHOT_DIR set, the screen of each round is saved there
// as a PNG to look at.
#include <chrono>
#include <string>
#include <vector>

#include "app/FrameTools.h"
#include "app/viewer/ViewerOps.h"
#include "appwm/ScannerFullScreen.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

tqtest::PrivateDisplay display(kScreenWidth, kScreenHeight);

}  // namespace

bool DisplayReady() { return display.Ready(); }

namespace {

TEST_F(ScannerFullScreen, ToolBarAndCaptureButtonStandOverTheViewerRoundAfterRound) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      frame.Notify({"click", "fullscreen", nullptr, 0, {}});
      const bool shown = tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); },
                                           std::chrono::seconds(10));
      SaveScreen("scanner-full-screen-openbox-" + std::to_string(round));
      EXPECT_TRUE(shown) << Describe(frame, viewer);
      EXPECT_FALSE(frame.isVisible());

      // Left by the tool bar's button, or by the viewer's own road (its
      // double click), which the main window only hears of.
      if (round == 1) {
        ASSERT_EQ(frame.SdkCalls().DisableViewerFullScreen(frame.Viewer()), TQ_OK);
      }
      else frame.Tools()->Ops().ExitFullScreen();
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer.isWindow(); },
                                    std::chrono::seconds(10)));
      ExpectViewerInMainWindow(frame, viewer);
      tqtest::PumpFor(std::chrono::milliseconds(100));
    }
  });
}

// Maximised by the title bar's button: the manager holds the main window
// at the screen's work area, and lets it go when the window hides for full
// screen (its size may change then).
TEST_F(ScannerFullScreen, CoversTheScreenFromAMaximisedMainWindow) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      frame.Notify({"click", "maxbtn", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] {
        const std::optional<QRect> atServer = tqtest::ServerGeometry(frame.winId());
        return frame.isVisible() && frame.isMaximized() && atServer && atServer->size() == frame.size() &&
               HasManagerState(frame.winId(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasManagerState(frame.winId(), "_NET_WM_STATE_MAXIMIZED_HORZ");
      }, std::chrono::seconds(10)));
      frame.Notify({"click", "fullscreen", nullptr, 0, {}});
      // Until the manager has let the main window go and the program has
      // heard of whatever that changed, full screen may look right.
      const WId main = frame.winId();
      const bool released = tqtest::PumpUntil([&] {
        const std::optional<QRect> atServer = tqtest::ServerGeometry(main);
        return StackingPlace(tqtest::ManagerStackingOrder(), main) < 0 && atServer &&
               atServer->size() == frame.size();
      }, std::chrono::seconds(10));
      EXPECT_TRUE(released);
      const bool shown = tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); },
                                           std::chrono::seconds(10));
      SaveScreen("scanner-full-screen-from-maximised-openbox-" + std::to_string(round));
      EXPECT_TRUE(shown) << Describe(frame, viewer);

      frame.Tools()->Ops().ExitFullScreen();
      ASSERT_TRUE(tqtest::PumpUntil([&] {
        return frame.isVisible() && !viewer.isWindow() && HasManagerState(frame.winId(), "_NET_WM_STATE_MAXIMIZED_VERT");
      }, std::chrono::seconds(10)));
      EXPECT_TRUE(frame.isMaximized());
      ExpectViewerInMainWindow(frame, viewer);
      frame.Notify({"click", "restorebtn", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] { return !HasManagerState(frame.winId(), "_NET_WM_STATE_MAXIMIZED_VERT"); },
                                    std::chrono::seconds(10)));
    }
  });
}

// The hidden main window is given a new size while the viewer covers the
// screen: the viewer stays in full screen, and comes back at the place
// that fits the new size.
TEST_F(ScannerFullScreen, StaysFullScreenWhileTheMainWindowChangesSize) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    frame.Notify({"click", "fullscreen", nullptr, 0, {}});
    ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
        << Describe(frame, viewer);
    for (const QSize size : {frame.size() - QSize(120, 90), frame.size() + QSize(60, 40)}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
      tqtest::ProgramOutput({"xdotool", "windowsize", std::to_string(frame.winId()), std::to_string(size.width()),
                             std::to_string(size.height())});
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.size() == size; }, std::chrono::seconds(10)));
      EXPECT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      EXPECT_FALSE(frame.isVisible());
    }
    frame.Tools()->Ops().ExitFullScreen();
    ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer.isWindow(); }, std::chrono::seconds(10)));
    ExpectViewerInMainWindow(frame, viewer);
  });
}

// Minimised by the title bar's button and given back as a task bar does it
// (the manager maps the window again; the program only hears of it): full
// screen and back returns the main window visible, in the state and at the
// place it had, from a normal or a maximised window, left by the tool bar's
// button or by a double click in the picture.
TEST_F(ScannerFullScreen, ComesBackAsItStoodAfterAMinimiseAndARestore) {
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    struct Round {
      bool maximised;
      bool byDoubleClick;
      const char* name;
    };
    for (const Round round : {Round{false, false, "normal-exit-button"}, Round{false, true, "normal-double-click"},
                              Round{true, false, "maximised-exit-button"}, Round{true, true, "maximised-double-click"}}) {
      SCOPED_TRACE(round.name);
      const WId main = frame.winId();
      const auto maximisedByManager = [&] {
        return HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
      };
      if (round.maximised) {
        frame.Notify({"click", "maxbtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] { return maximisedByManager() && frame.isMaximized(); },
                                      std::chrono::seconds(10)));
      }
      ASSERT_TRUE(tqtest::PumpUntil([&] { return tqtest::Viewable(main); }, std::chrono::seconds(10)));
      const std::optional<QRect> place = tqtest::ServerGeometry(main);
      ASSERT_TRUE(place);

      frame.Notify({"click", "minbtn", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] {
        return !tqtest::Viewable(main) && HasManagerState(main, "_NET_WM_STATE_HIDDEN");
      }, std::chrono::seconds(10)));
      tqtest::ProgramOutput({"xdotool", "windowactivate", std::to_string(main)});
      ASSERT_TRUE(tqtest::PumpUntil([&] {
        return tqtest::Viewable(main) && !HasManagerState(main, "_NET_WM_STATE_HIDDEN");
      }, std::chrono::seconds(10)));
      tqtest::PumpFor(std::chrono::milliseconds(300));
      SaveScreen("scanner-restored-" + std::string(round.name));

      frame.Notify({"click", "fullscreen", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      if (round.byDoubleClick) {
        // (Not --sync: it waits for a move, and the pointer may stand there already.)
        tqtest::ProgramOutput({"xdotool", "mousemove", std::to_string(kScreenWidth / 2), std::to_string(kScreenHeight / 2),
                               "click", "--repeat", "2", "--delay", "80", "1"});
      } else {
        frame.Tools()->Ops().ExitFullScreen();
      }
      const auto backAsItStood = [&] {
        return !viewer.isWindow() && tqtest::Viewable(main) && !HasManagerState(main, "_NET_WM_STATE_HIDDEN") &&
               maximisedByManager() == round.maximised && frame.isMaximized() == round.maximised &&
               !frame.isMinimized() && tqtest::ServerGeometry(main) == place && ShareShownOnScreen(frame) > 0.9;
      };
      const bool back = tqtest::PumpUntil(backAsItStood, std::chrono::seconds(10));
      SaveScreen("scanner-after-full-screen-" + std::string(round.name));
      const QRect at = tqtest::ServerGeometry(main).value_or(QRect());
      EXPECT_TRUE(back) << "main window viewable " << tqtest::Viewable(main) << ", hidden state "
                        << HasManagerState(main, "_NET_WM_STATE_HIDDEN") << ", maximised " << maximisedByManager()
                        << ", Qt minimised " << frame.isMinimized() << ", " << ShareShownOnScreen(frame)
                        << " of its pixels on the screen, at " << at.x() << "," << at.y() << " "
                        << at.width() << "x" << at.height() << " (was " << place->x() << "," << place->y() << " "
                        << place->width() << "x" << place->height() << ")";
      if (!back) return;
      ExpectViewerInMainWindow(frame, viewer);
      if (round.maximised) {
        frame.Notify({"click", "restorebtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] { return !maximisedByManager() && !frame.isMaximized(); },
                                      std::chrono::seconds(10)));
      }
    }
  });
}

}  // namespace
}  // namespace scannertest
