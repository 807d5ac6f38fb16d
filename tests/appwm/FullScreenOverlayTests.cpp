// TqScanner in full screen under openbox, on the real SDK with the virtual
// camera: each time the user enters full screen, from a normal or a
// maximised main window, the viewer's window covers the screen in the
// manager's full-screen state with the tool bar and the capture button over
// it, where the user can reach them; it stays so when the hidden main window
// changes size meanwhile, and leaving by either road brings the main window
// back. With $TQ_SCREENSHOT_DIR set, the screen of each round is saved there
// as a PNG to look at.
#include <sys/wait.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameTools.h"
#include "app/Scanner.h"
#include "app/SingleInstance.h"
#include "app/viewer/ViewerOps.h"
#include "appwm/ScannerFullScreen.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"
#include "support/TestProgram.h"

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

// Pressed twice with the server's own events, as a user used to double
// clicks does: the first click puts the viewer's window over the screen,
// under the pointer, and the second press comes within the double-click
// interval. That press is not the second half of a double click in the
// viewer, nor in an overlay that came up under it: full screen is entered
// once and stays, from a normal or a maximised main window. Quick clicks may come before the viewer's window
// is up; for the slow ones the interval is made long enough, once the first
// click is in, that the second press surely lands on the viewer's window
// and still pairs with the first.
// Counts the double clicks that reach a widget of the program.
class DoubleClicksSeen : public QObject {
 public:
  DoubleClicksSeen() { QCoreApplication::instance()->installEventFilter(this); }
  ~DoubleClicksSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType() && event->type() == QEvent::MouseButtonDblClick) ++count;
    return false;
  }
};

TEST_F(ScannerFullScreen, ADoubleClickOnTheFullScreenButtonIsOneRequest) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  const std::shared_ptr<void> restoreInterval(nullptr, [&](void*) { hints->setMouseDoubleClickInterval(interval); });
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    struct Round {
      bool maximised;
      bool slow;
      const char* name;
    };
    for (const Round round : {Round{false, false, "normal-quick"}, Round{false, true, "normal-slow"},
                              Round{true, false, "maximised-quick"}, Round{true, true, "maximised-slow"}}) {
      SCOPED_TRACE(round.name);
      const WId main = frame.winId();
      if (round.maximised) {
        frame.Notify({"click", "maxbtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] {
          return frame.isMaximized() && HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        }, std::chrono::seconds(10)));
      }
      QWidget* button = frame.Ui().Find("fullscreen");
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(tqtest::PumpUntil([&] {
        const std::optional<QRect> atServer = tqtest::ServerGeometry(main);
        return tqtest::Viewable(main) && atServer && atServer->topLeft() == frame.geometry().topLeft();
      }, std::chrono::seconds(10)));
      const QPoint at = button->mapToGlobal(button->rect().center());
      const std::string x = std::to_string(at.x()), y = std::to_string(at.y());
      // Made first, so it hears what the program's own filters let through.
      DoubleClicksSeen seen;
      if (round.slow) {
        tqtest::ProgramOutput({"xdotool", "mousemove", x, y, "click", "1"});
        ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
            << Describe(frame, viewer);
        // Long from here on only: the first press pairs with no earlier one.
        hints->setMouseDoubleClickInterval(60000);
        tqtest::ProgramOutput({"xdotool", "click", "1"});
      } else {
        tqtest::ProgramOutput({"xdotool", "mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1"});
      }
      EXPECT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      tqtest::PumpFor(std::chrono::seconds(2));
      hints->setMouseDoubleClickInterval(interval);
      SaveScreen(std::string("scanner-full-screen-after-double-click-") + round.name);
      EXPECT_TRUE(frame.Tools()->Ops().IsFullScreen());
      EXPECT_FALSE(frame.isVisible());
      EXPECT_TRUE(FullScreenWithOverlays(frame, viewer)) << Describe(frame, viewer);
      // Nor did the second press act anywhere else (a button of an overlay
      // that came up under the pointer).
      EXPECT_EQ(seen.count, 0);

      frame.Tools()->Ops().ExitFullScreen();
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer.isWindow(); },
                                    std::chrono::seconds(10)));
      ExpectViewerInMainWindow(frame, viewer);
      if (round.maximised) {
        ASSERT_TRUE(tqtest::PumpUntil([&] { return HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT"); },
                                      std::chrono::seconds(10)));
        frame.Notify({"click", "restorebtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil([&] { return !HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT"); },
                                      std::chrono::seconds(10)));
      }
    }
  });
}

// The full-screen viewer is what the user looks at, and what comes back
// when it went out of sight: minimised by the manager (a key of the
// desktop's) or covered by another window, and given back by a task bar
// (the manager activates it) or by starting the program again (a real
// second process, which asks this one as a second start does). It comes
// back covering the screen in the manager's full-screen state, above the
// other window, with its overlays; the main window stays hidden.
TEST_F(ScannerFullScreen, TheFullScreenViewerComesBackWhenTheUserReturnsToIt) {
  scanner::SingleInstance instance(scanner::kInstanceName);
  ASSERT_TRUE(instance.Acquire());
  scanner::FrameWnd* running = nullptr;
  ASSERT_TRUE(instance.Listen([&] {
    if (running) running->BringToFront();
  }));
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    running = &frame;
    QWidget other;
    other.setWindowTitle("another program");
    other.resize(640, 480);
    enum class Away { kMinimised, kCovered };
    enum class Back { kTaskBar, kSecondStart };
    struct Round {
      Away away;
      Back back;
      const char* name;
    };
    for (const Round round : {Round{Away::kMinimised, Back::kTaskBar, "minimised-task-bar"},
                              Round{Away::kMinimised, Back::kSecondStart, "minimised-second-start"},
                              Round{Away::kCovered, Back::kSecondStart, "covered-second-start"},
                              Round{Away::kCovered, Back::kTaskBar, "covered-task-bar"}}) {
      SCOPED_TRACE(round.name);
      frame.Notify({"click", "fullscreen", nullptr, 0, {}});
      ASSERT_TRUE(tqtest::PumpUntil([&] { return FullScreenWithOverlays(frame, viewer); }, std::chrono::seconds(10)))
          << Describe(frame, viewer);
      const WId main = frame.winId();
      const WId full = viewer.winId();
      if (round.away == Away::kMinimised) {
        tqtest::ProgramOutput({"xdotool", "windowminimize", std::to_string(full)});
        ASSERT_TRUE(tqtest::PumpUntil([&] {
          return !tqtest::Viewable(full) && HasManagerState(full, "_NET_WM_STATE_HIDDEN");
        }, std::chrono::seconds(10)));
      } else {
        other.show();
        tqtest::ProgramOutput({"xdotool", "windowactivate", std::to_string(other.winId())});
        ASSERT_TRUE(tqtest::PumpUntil([&] {
          const std::vector<WId> order = tqtest::ManagerStackingOrder();
          return tqtest::Viewable(other.winId()) && StackingPlace(order, other.winId()) > StackingPlace(order, full);
        }, std::chrono::seconds(10)));
      }
      tqtest::PumpFor(std::chrono::milliseconds(300));

      if (round.back == Back::kTaskBar) {
        tqtest::ProgramOutput({"xdotool", "windowactivate", std::to_string(full)});
      } else {
        tqtest::TestProgram second({tqtest::BinDir() + "/TqScanner"});
        ASSERT_TRUE(second.Started());
        ASSERT_TRUE(tqtest::PumpUntil([&] { return second.Ended(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) == 0);
      }
      const auto forward = [&] {
        const std::vector<WId> order = tqtest::ManagerStackingOrder();
        return FullScreenWithOverlays(frame, viewer) && !tqtest::Viewable(main) &&
               !HasManagerState(viewer.winId(), "_NET_WM_STATE_HIDDEN") &&
               (!other.isVisible() || StackingPlace(order, viewer.winId()) > StackingPlace(order, other.winId()));
      };
      const bool back = tqtest::PumpUntil(forward, std::chrono::seconds(10));
      SaveScreen(std::string("scanner-full-screen-back-") + round.name);
      EXPECT_TRUE(back) << Describe(frame, viewer) << ", main window viewable " << tqtest::Viewable(main)
                        << ", Qt shows it " << frame.isVisible() << ", viewer hidden state "
                        << HasManagerState(viewer.winId(), "_NET_WM_STATE_HIDDEN");
      EXPECT_FALSE(frame.isVisible());
      EXPECT_TRUE(frame.Tools()->Ops().IsFullScreen());

      other.hide();
      frame.Tools()->Ops().ExitFullScreen();
      ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && tqtest::Viewable(main) && !viewer.isWindow(); },
                                    std::chrono::seconds(10)));
      ExpectViewerInMainWindow(frame, viewer);
    }
    running = nullptr;
  });
}

}  // namespace
}  // namespace scannertest
