// Every way into and out of full screen, from every state the main window
// may stand in, on screens from 640 x 480 to 1600 x 1000, with two virtual
// desktops under openbox: entered by one, two or three clicks on 全屏, left
// by Escape, by the tool bar's exit control (a real click where the server
// shows it) or by a double click in the picture, and brought back by a
// second start when the window is minimised or the user is on the other
// desktop. Each row checks by the server's geometry that the windows and
// their controls are wholly on the user's screen and current desktop, and
// that no two controls of the overlays overlap. One test per screen size,
// each its own program start under ctest. With $TQ_SCREENSHOT_DIR set, the
// screens are saved there as PNGs to look at.
#include <sys/wait.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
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

constexpr QSize kFirstSize(1600, 1000);

tqtest::PrivateDisplay display(kFirstSize.width(), kFirstSize.height(), tqtest::PrivateDisplay::Screen::kChangeable);

}  // namespace

bool DisplayReady() { return display.Ready(); }

namespace {

using std::chrono::seconds;
// Long enough for a machine whose every core is busy: each check starts a
// dozen programs and grabs the screen.
constexpr seconds kSettle(30);

// The desktop the user is on, and the one a window stands on (none for a
// window the manager does not hold).
std::optional<long> Desktop(const std::vector<std::string>& ask) {
  const std::string answer = tqtest::ProgramOutput(ask);
  if (answer.empty()) return std::nullopt;
  return std::stol(answer);
}
std::optional<long> UsersDesktop() { return Desktop({"xdotool", "get_desktop"}); }
std::optional<long> DesktopOf(WId window) {
  return Desktop({"xdotool", "get_desktop_for_window", std::to_string(window)});
}

// `check` asked at a calm pace: each asking starts programs (xwininfo,
// xdotool, xprop), and a busy loop of them would take the cores the program
// under test needs, the more so with the screen sizes run side by side.
std::function<bool()> Calmly(std::function<bool()> check) {
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  return [check = std::move(check), last] {
    const auto now = std::chrono::steady_clock::now();
    if (now - *last < std::chrono::milliseconds(150)) return false;
    *last = now;
    return check();
  };
}

std::string Text(const QRect& rect) {
  std::ostringstream text;
  text << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
  return text.str();
}

// Seen by the user: mapped, on the desktop the user is on, and wholly within
// `area`, where the server has it. Empty when so, else what is wrong.
std::string SeenWhole(const char* name, WId window, const QRect& area) {
  const std::optional<QRect> at = tqtest::ServerGeometry(window);
  const std::optional<long> on = DesktopOf(window), user = UsersDesktop();
  std::string wrong;
  if (!tqtest::Viewable(window)) wrong += std::string(name) + " not viewable; ";
  if (!on || !user || *on != *user)
    wrong += std::string(name) + " on desktop " + (on ? std::to_string(*on) : "none") + ", the user on " +
             (user ? std::to_string(*user) : "none") + "; ";
  if (!at || !area.contains(*at))
    wrong += std::string(name) + " at " + (at ? Text(*at) : "nowhere") + " outside " + Text(area) + "; ";
  return wrong;
}

struct Control {
  std::string name;
  QRect place;  // on the screen, where the server shows its overlay
};

// The buttons of both overlays, placed by the server's geometry of their
// windows.
std::vector<Control> OverlayControls(scanner::FrameTools& tools) {
  std::vector<Control> controls;
  for (QWidget* overlay : {static_cast<QWidget*>(&tools.ToolBar()), static_cast<QWidget*>(&tools.CaptureButton())}) {
    const std::optional<QRect> at = tqtest::ServerGeometry(overlay->winId());
    if (!at) continue;
    for (QAbstractButton* button : overlay->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(overlay)) continue;
      const QPoint inOverlay = button->mapTo(overlay, QPoint(0, 0));
      controls.push_back({button->objectName().toStdString(), QRect(at->topLeft() + inOverlay, button->size())});
    }
  }
  return controls;
}

QPoint CentreOf(const std::vector<Control>& controls, const std::string& name) {
  for (const Control& control : controls)
    if (control.name == name) return control.place.center();
  return {-1, -1};
}

class ScannerFullScreenWays : public ScannerFullScreen, public ::testing::WithParamInterface<QSize> {
 protected:
  void SetUp() override {
    ScannerFullScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!tqtest::HasProgram("xrandr")) GTEST_SKIP() << "no xrandr";
    ASSERT_TRUE(tqtest::SetScreenSize(GetParam().width(), GetParam().height()));
    ASSERT_TRUE(tqtest::PumpUntil([] { return ScreenArea().size() == GetParam(); }, seconds(10)));
    tqtest::ProgramOutput({"xdotool", "set_num_desktops", "2"});
    tqtest::ProgramOutput({"xdotool", "set_desktop", "0"});
    ASSERT_TRUE(tqtest::PumpUntil(Calmly([] { return UsersDesktop() == 0L; }), seconds(10)));
  }
  void TearDown() override {
    if (display.Ready() && ScreenArea().size() != kFirstSize) {
      tqtest::SetScreenSize(kFirstSize.width(), kFirstSize.height());
      tqtest::PumpUntil([] { return ScreenArea().size() == kFirstSize; }, seconds(10));
    }
    ScannerFullScreen::TearDown();
  }

  // In full screen on the user's desktop: the viewer covers the screen with
  // both overlays over it (ScannerFullScreen), every window of it seen whole
  // there, and no two overlay controls overlap.
  static std::string FullScreenProblems(scanner::FrameWnd& frame, QWidget& viewer, bool* coversWithOverlays) {
    // (Asked of a child, winId would give the viewer a native window of its
    // own, which no user's viewer has.)
    *coversWithOverlays = false;
    if (!viewer.isWindow()) return "viewer not a window of its own; ";
    scanner::FrameTools& tools = *frame.Tools();
    const QRect screen = ScreenArea();
    std::string wrong = SeenWhole("viewer", viewer.winId(), screen) +
                        SeenWhole("tool bar", tools.ToolBar().winId(), screen) +
                        SeenWhole("capture button", tools.CaptureButton().winId(), screen);
    const std::vector<Control> controls = OverlayControls(tools);
    if (controls.size() < 8) wrong += "only " + std::to_string(controls.size()) + " overlay controls found; ";
    for (size_t i = 0; i < controls.size(); ++i) {
      if (!screen.contains(controls[i].place)) wrong += controls[i].name + " off the screen; ";
      for (size_t j = i + 1; j < controls.size(); ++j)
        if (controls[i].place.intersects(controls[j].place))
          wrong += controls[i].name + " at " + Text(controls[i].place) + " overlaps " + controls[j].name + " at " +
                   Text(controls[j].place) + "; ";
    }
    *coversWithOverlays = wrong.empty() && FullScreenWithOverlays(frame, viewer);
    if (wrong.empty() && !*coversWithOverlays) wrong = "not covering the screen with the overlays over it; ";
    return wrong;
  }

  // The user goes to the desktop the program's windows are not on.
  static void UserGoesToTheOtherDesktop(WId window) {
    const long other = 1 - UsersDesktop().value_or(0);
    tqtest::ProgramOutput({"xdotool", "set_desktop", std::to_string(other)});
    ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] { return UsersDesktop() == other && !tqtest::Viewable(window); }),
                                  seconds(10)));
  }

  // A real second process, which asks this one as a second start does.
  static void StartAgain() {
    tqtest::TestProgram second({tqtest::BinDir() + "/TqScanner"});
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(tqtest::PumpUntil([&] { return second.Ended(); }, seconds(20)));
    EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) == 0);
  }

  // The main window seen whole on the user's desktop, within the work area,
  // its title bar, its buttons and 全屏 too, in front, maximised or not.
  static std::string MainWindowProblems(scanner::FrameWnd& frame, bool maximised) {
    const WId main = frame.winId();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    std::string wrong = SeenWhole("main window", main, work);
    if (frame.isMaximized() != maximised || HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT") != maximised)
      wrong += std::string("main window ") + (maximised ? "not " : "") + "maximised; ";
    if (HasManagerState(main, "_NET_WM_STATE_HIDDEN")) wrong += "main window minimised; ";
    const std::optional<QRect> at = tqtest::ServerGeometry(main);
    if (at && wrong.empty()) {
      for (const char* part : {"title_bar", "minbtn", "closebtn", "capture", "fullscreen"}) {
        const QWidget* widget = frame.Ui().Find(part);
        const QRect place = widget ? QRect(at->topLeft() + widget->mapTo(&frame, QPoint(0, 0)), widget->size()) : QRect();
        if (!widget || !widget->isVisible() || !work.contains(place)) wrong += std::string(part) + " not on the screen; ";
      }
      if (ShareShownOnScreen(frame) < 0.9) wrong += "main window covered; ";
    }
    return wrong;
  }
};

enum class Before { kNormal, kMaximised, kMinimisedAndRestored, kMinimisedFromMaximisedAndStartedAgain, kOtherDesktop };
enum class In { kClick, kDoubleClick, kTripleClick };
enum class Away { kStays, kMinimised, kOtherDesktop };  // in full screen; brought back by a second start
enum class Out { kEscape, kExitControl, kDoubleClickInPicture };

struct Row {
  Before before;
  In in;
  Away away;
  Out out;
  const char* name;
};

constexpr Row kRows[] = {
    {Before::kNormal, In::kClick, Away::kStays, Out::kEscape, "normal-click-escape"},
    {Before::kNormal, In::kDoubleClick, Away::kStays, Out::kExitControl, "normal-double-click-exit-control"},
    {Before::kNormal, In::kTripleClick, Away::kStays, Out::kDoubleClickInPicture, "normal-triple-click-double-click"},
    {Before::kMaximised, In::kClick, Away::kStays, Out::kExitControl, "maximised-click-exit-control"},
    {Before::kMaximised, In::kTripleClick, Away::kStays, Out::kEscape, "maximised-triple-click-escape"},
    {Before::kMinimisedAndRestored, In::kDoubleClick, Away::kStays, Out::kEscape, "restored-double-click-escape"},
    {Before::kMinimisedFromMaximisedAndStartedAgain, In::kClick, Away::kStays, Out::kDoubleClickInPicture,
     "maximised-minimised-second-start-click-double-click"},
    {Before::kOtherDesktop, In::kClick, Away::kOtherDesktop, Out::kEscape,
     "other-desktop-second-start-click-other-desktop-second-start-escape"},
    {Before::kNormal, In::kClick, Away::kMinimised, Out::kExitControl, "normal-click-minimised-second-start-exit-control"},
    {Before::kMaximised, In::kDoubleClick, Away::kOtherDesktop, Out::kExitControl,
     "maximised-double-click-other-desktop-second-start-exit-control"},
};

TEST_P(ScannerFullScreenWays, EveryWayInAndOutKeepsTheWindowsAndControlsWholeOnTheUsersScreenAndDesktop) {
  const std::string size = std::to_string(GetParam().width()) + "x" + std::to_string(GetParam().height());
  scanner::SingleInstance instance(scanner::kInstanceName);
  ASSERT_TRUE(instance.Acquire());
  scanner::FrameWnd* running = nullptr;
  ASSERT_TRUE(instance.Listen([&] {
    if (running) running->BringToFront();
  }));
  WithMainWindow([&](scanner::FrameWnd& frame, QWidget& viewer) {
    running = &frame;
    const WId main = frame.winId();
    // Every picture taken: a click meant for another control must not take one.
    int pictures = 0;
    QObject::connect(frame.Tools()->CaptureButton().Ui().Find<QAbstractButton>("capture"), &QAbstractButton::clicked,
                     [&] { ++pictures; });
    for (const Row& row : kRows) {
      SCOPED_TRACE(size + " " + row.name);
      const bool maximised = row.before == Before::kMaximised ||
                             row.before == Before::kMinimisedFromMaximisedAndStartedAgain;
      if (maximised) {
        frame.Notify({"click", "maxbtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] {
          return frame.isMaximized() && HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        }), seconds(10)));
      }
      ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] { return tqtest::Viewable(main); }), seconds(10)));
      if (row.before == Before::kMinimisedAndRestored || row.before == Before::kMinimisedFromMaximisedAndStartedAgain) {
        frame.Notify({"click", "minbtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] {
          return !tqtest::Viewable(main) && HasManagerState(main, "_NET_WM_STATE_HIDDEN");
        }), seconds(10)));
        // Given back by a task bar, or by starting the program again.
        if (row.before == Before::kMinimisedAndRestored)
          tqtest::ProgramOutput({"xdotool", "windowactivate", std::to_string(main)});
        else
          StartAgain();
      } else if (row.before == Before::kOtherDesktop) {
        UserGoesToTheOtherDesktop(main);
        StartAgain();
        SaveScreen("ways-" + size + "-main-window-after-second-start-from-the-other-desktop");
      }
      std::string wrong;
      const bool ready = tqtest::PumpUntil(Calmly([&] {
        wrong = MainWindowProblems(frame, maximised);
        return wrong.empty();
      }), kSettle);
      ASSERT_TRUE(ready) << "before full screen: " << wrong;

      // In, with real clicks on 全屏 where the server shows it (Qt may not
      // have heard yet where the manager put a window it maximised).
      const QWidget* button = frame.Ui().Find("fullscreen");
      ASSERT_NE(button, nullptr);
      const std::optional<QRect> mainAt = tqtest::ServerGeometry(main);
      ASSERT_TRUE(mainAt);
      const QPoint at = mainAt->topLeft() + button->mapTo(&frame, button->rect().center());
      const char* clicks = row.in == In::kClick ? "1" : row.in == In::kDoubleClick ? "2" : "3";
      tqtest::ProgramOutput({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
                             "--repeat", clicks, "--delay", "80", "1"});
      bool covers = false;
      const auto inFullScreen = [&] {
        wrong = FullScreenProblems(frame, viewer, &covers);
        return covers;
      };
      bool shown = tqtest::PumpUntil(Calmly(inFullScreen), kSettle);
      // The clicks after the first must not have left (for good) or acted
      // meanwhile.
      tqtest::PumpFor(std::chrono::milliseconds(600));
      shown = shown && tqtest::PumpUntil(Calmly(inFullScreen), kSettle);
      SaveScreen("ways-" + size + "-" + row.name + "-full-screen");
      EXPECT_TRUE(shown) << wrong << Describe(frame, viewer);
      EXPECT_TRUE(frame.Tools()->Ops().IsFullScreen());
      EXPECT_FALSE(frame.isVisible());

      if (row.away != Away::kStays) {
        if (row.away == Away::kMinimised) {
          tqtest::ProgramOutput({"xdotool", "windowminimize", std::to_string(viewer.winId())});
          ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] { return !tqtest::Viewable(viewer.winId()); }), seconds(10)));
        } else {
          UserGoesToTheOtherDesktop(viewer.winId());
        }
        StartAgain();
        const bool back = tqtest::PumpUntil(Calmly(inFullScreen), kSettle);
        SaveScreen("ways-" + size + "-" + row.name + "-full-screen-after-second-start");
        EXPECT_TRUE(back) << "after the second start: " << wrong << Describe(frame, viewer);
        EXPECT_FALSE(frame.isVisible());
      }

      // Out.
      const int picturesBefore = pictures;
      if (row.out == Out::kEscape) {
        tqtest::ProgramOutput({"xdotool", "key", "Escape"});
      } else {
        const QPoint exit = CentreOf(OverlayControls(*frame.Tools()), "exit_fullscreen");
        const QPoint middle = ScreenArea().center();
        const QPoint target = row.out == Out::kExitControl ? exit : middle;
        tqtest::ProgramOutput({"xdotool", "mousemove", std::to_string(target.x()), std::to_string(target.y()), "click",
                               "--repeat", row.out == Out::kExitControl ? "1" : "2", "--delay", "80", "1"});
      }
      const bool left = tqtest::PumpUntil([&] { return !frame.Tools()->Ops().IsFullScreen() && !viewer.isWindow(); },
                                          seconds(10));
      EXPECT_TRUE(left) << "full screen not left";
      const bool back = tqtest::PumpUntil(Calmly([&] {
        wrong = MainWindowProblems(frame, maximised);
        return wrong.empty();
      }), kSettle);
      SaveScreen("ways-" + size + "-" + row.name + "-after");
      EXPECT_TRUE(back) << "after full screen: " << wrong;
      EXPECT_EQ(pictures, picturesBefore) << "a picture was taken";
      if (!left) {
        frame.Tools()->Ops().ExitFullScreen();
        ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isVisible() && !viewer.isWindow(); }, seconds(10)));
      }
      ExpectViewerInMainWindow(frame, viewer);
      if (frame.isMaximized()) {
        frame.Notify({"click", "restorebtn", nullptr, 0, {}});
        ASSERT_TRUE(tqtest::PumpUntil(Calmly([&] { return !HasManagerState(main, "_NET_WM_STATE_MAXIMIZED_VERT"); }),
                                      seconds(10)));
      }
    }
    running = nullptr;
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, ScannerFullScreenWays,
                         ::testing::Values(QSize(640, 480), QSize(800, 600), QSize(1024, 768), kFirstSize),
                         [](const ::testing::TestParamInfo<QSize>& size) {
                           return std::to_string(size.param.width()) + "x" + std::to_string(size.param.height());
                         });

}  // namespace
}  // namespace scannertest
