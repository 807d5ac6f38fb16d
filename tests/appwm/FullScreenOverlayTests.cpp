// TqScanner in full screen under openbox, on the real SDK with the virtual
// camera: each time the user enters full screen, from a normal or a
// maximised main window, the viewer's window covers the screen in the
// manager's full-screen state with the tool bar and the capture button over
// it, where the user can reach them; it stays so when the hidden main window
// changes size meanwhile, and leaving by either road brings the main window
// back. With $TQ_SCREENSHOT_DIR set, the screen of each round is saved there
// as a PNG to look at.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/AppTestSupport.h"
#include "app/FrameLayout.h"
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

QImage GrabScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of the overlay's own pixels that the screen shows where it stands.
double ShareShownOnScreen(QWidget& overlay) {
  const QImage screen = GrabScreen();
  const QImage own = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect place = overlay.geometry();
  if (own.size() != place.size() || !screen.rect().contains(place)) return 0;
  int same = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) same += own.pixel(x, y) == screen.pixel(place.x() + x, place.y() + y);
  return static_cast<double>(same) / (own.width() * own.height());
}

// The manager's state atoms on the window, as xprop prints them.
bool HasManagerState(WId window, const char* state) {
  return tqtest::ProgramOutput({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).find(state) !=
         std::string::npos;
}

// Every corner of the screen shows what the viewer paints at that corner of
// itself (the live picture changes a little between the two reads).
bool ScreenCornersShowTheViewer(QWidget& viewer) {
  const QImage screen = GrabScreen();
  const QImage own = viewer.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (own.isNull()) return false;
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 48;
  };
  for (const QPoint at : {QPoint(2, 2), QPoint(kScreenWidth - 3, 2), QPoint(2, kScreenHeight - 3),
                          QPoint(kScreenWidth - 3, kScreenHeight - 3)}) {
    const QPoint ownAt(at.x() * own.width() / kScreenWidth, at.y() * own.height() / kScreenHeight);
    if (!near(screen.pixel(at), own.pixel(ownAt))) return false;
  }
  return true;
}

class ScannerFullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    for (const char* program : {"openbox", "xprop", "xwininfo", "xdotool"})
      if (!tqtest::HasProgram(program)) GTEST_SKIP() << "no " << program;
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    manager_ = tqtest::StartWindowManager();
    ASSERT_GT(manager_, 0) << "openbox did not start managing windows";
  }
  void TearDown() override {
    if (manager_ > 0) {
      tqtest::StopProgram(manager_);
      tqtest::PumpUntil([] { return !tqtest::ManagerRunning(); }, std::chrono::seconds(5));
    }
  }

  // The program's main window on the live picture of the virtual camera,
  // handed to `body`, and closed after.
  void WithMainWindow(const std::function<void(scanner::FrameWnd&, QWidget& viewer)>& body) {
    WriteSettingsFile("[Camera]\nType=1\n");
    scanner::Sdk& sdk = scanner::RealSdk();
    ASSERT_EQ(sdk.InitSdk(), TQ_OK);
    {
      scanner::FrameWnd frame(sdk);
      frame.show();
      const bool live = tqtest::PumpUntil([&] { return sdk.GetImageOfViewer(frame.Viewer()) == TQ_OK; },
                                          std::chrono::seconds(20));
      QWidget* viewer = sdk.ViewerWindow(frame.Viewer());
      EXPECT_TRUE(live);
      EXPECT_NE(viewer, nullptr);
      if (live && viewer) body(frame, *viewer);
      frame.close();
    }
    sdk.DeinitSdk();
  }

  // The viewer's own window covers the screen in Qt and on the server, in the
  // manager's full-screen state, and the screen shows it to every corner
  // with both overlays stacked over it and shown whole.
  static bool FullScreenWithOverlays(scanner::FrameWnd& frame, QWidget& viewer) {
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    if (!viewer.isWindow() || !viewer.isVisible() || !viewer.isFullScreen() || viewer.geometry() != screen) return false;
    if (tqtest::ServerGeometry(viewer.winId()) != screen) return false;
    if (!HasManagerState(viewer.winId(), "_NET_WM_STATE_FULLSCREEN")) return false;
    scanner::FrameTools& tools = *frame.Tools();
    if (!tools.ToolBar().isVisible() || !tools.CaptureButton().isVisible()) return false;
    const std::vector<WId> order = tqtest::ManagerStackingOrder();
    const int below = StackingPlace(order, viewer.winId());
    return below >= 0 && StackingPlace(order, tools.ToolBar().winId()) > below &&
           StackingPlace(order, tools.CaptureButton().winId()) > below && ScreenCornersShowTheViewer(viewer) &&
           ShareShownOnScreen(tools.ToolBar()) > 0.9 && ShareShownOnScreen(tools.CaptureButton()) > 0.9;
  }

  static std::string Describe(scanner::FrameWnd& frame, QWidget& viewer) {
    const QRect at = tqtest::ServerGeometry(viewer.winId()).value_or(QRect());
    return "viewer window at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " +
           std::to_string(at.width()) + "x" + std::to_string(at.height()) + ", full-screen state " +
           std::to_string(HasManagerState(viewer.winId(), "_NET_WM_STATE_FULLSCREEN")) + ", corners " +
           std::to_string(ScreenCornersShowTheViewer(viewer)) + ", tool bar " +
           std::to_string(ShareShownOnScreen(frame.Tools()->ToolBar())) + " capture button " +
           std::to_string(ShareShownOnScreen(frame.Tools()->CaptureButton())) + " of their pixels on the screen";
  }

  static void SaveScreen(const std::string& name) {
    if (const char* folder = std::getenv("TQ_SCREENSHOT_DIR"))
      GrabScreen().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  // Back in the main window: the viewer is its child again, at the place the
  // main window's layout gives it for its size now.
  static void ExpectViewerInMainWindow(scanner::FrameWnd& frame, QWidget& viewer) {
    EXPECT_FALSE(viewer.isWindow());
    EXPECT_EQ(viewer.parentWidget(), &frame);
    const auto place = [&] {
      return scanner::ViewerPlace(frame.rect(), frame.ToolbarHeight(), frame.Ui().IsVisible("close_thumbnail"));
    };
    tqtest::PumpUntil([&] { return viewer.geometry() == place(); }, std::chrono::seconds(5));
    EXPECT_EQ(viewer.geometry(), place());
    EXPECT_FALSE(frame.Tools()->ToolBar().isVisible());
    EXPECT_FALSE(frame.Tools()->CaptureButton().isVisible());
  }

  pid_t manager_ = -1;
  ScopedVirtualDevices virtualDevices_;
};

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

}  // namespace
}  // namespace scannertest
