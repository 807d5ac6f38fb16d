/*
 * Grabs the X screen through Qt and compares it pixel by pixel with what a widget paints of
 * itself, reads the window manager's stacking and _NET_WM_STATE, and checks where the server has
 * placed windows. SetUp starts openbox once the private display and the command-line tools are
 * there, and TearDown stops it. WithMainWindow brings up the real SDK and the main frame and waits
 * for a live viewer picture before handing frame and viewer to the test body.
 * FullScreenWithOverlays and Describe look at the same facts, one as a single yes or no and the
 * other as text for failure messages.
 */
#include "appwm/ScannerFullScreen.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/FrameLayout.h"
#include "app/FrameTools.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

// Two reads of a live picture differ a little.
bool Near(QRgb a, QRgb b) {
  // Adds the absolute differences of the three channels and counts a sum under 48 as the same
  // colour: (100,100,100) against (115,115,115) sums to 45 and is near, while (116,116,116) sums
  // to 48 and is not.
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 48;
}

QImage GrabScreen() {
  // grabWindow(0) takes the whole root window, and converting to RGB32 puts it in the same format
  // as the widget grabs, so pixel() and raw scanlines compare as QRgb.
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Every corner of the screen shows what the viewer paints at that corner of
// itself.
bool ScreenCornersShowTheViewer(QWidget& viewer) {
  // Samples four points, each 2 pixels in from a screen corner, against the viewer's own
  // rendering; a null grab fails at once.
  const QImage screen = GrabScreen();
  const QImage own = viewer.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (own.isNull()) return false;
  const int width = screen.width(), height = screen.height();
  for (const QPoint at : {QPoint(2, 2), QPoint(width - 3, 2), QPoint(2, height - 3), QPoint(width - 3, height - 3)}) {
    // Maps the screen point proportionally into the grab with integer division, so the two may
    // differ in size: on a 1920-wide screen with a 960-wide grab, x 1917 becomes 1917*960/1920 =
    // 958.
    const QPoint ownAt(at.x() * own.width() / width, at.y() * own.height() / height);
    if (!Near(screen.pixel(at), own.pixel(ownAt))) return false;
  }
  return true;
}

}  // namespace

double ShareShownOnScreen(QWidget& window) {
  const QImage screen = GrabScreen();
  const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Where the server shows it: Qt may not have heard yet where the manager
  // put a window it maximised.
  const QRect place = tqtest::ServerGeometry(window.winId()).value_or(window.geometry());
  // A size mismatch, or a place not wholly on the screen, returns 0 before the loop, so the row
  // pointers below never leave either image.
  if (own.size() != place.size() || !screen.rect().contains(place)) return 0;
  int same = 0;
  for (int y = 0; y < own.height(); ++y) {
    const auto* ownRow = reinterpret_cast<const QRgb*>(own.constScanLine(y));
    // Starts the screen row at the window's server x, so column x of the window lines up with
    // column place.x()+x of the screen.
    const auto* screenRow = reinterpret_cast<const QRgb*>(screen.constScanLine(place.y() + y)) + place.x();
    for (int x = 0; x < own.width(); ++x) same += Near(ownRow[x], screenRow[x]);
  }
  // Fraction of matching pixels: a 200x40 tool bar with 7600 of its 8000 pixels near reads 0.95.
  return static_cast<double>(same) / (own.width() * own.height());
}

int StackingPlace(const std::vector<WId>& order, WId window) {
  const auto at = std::find(order.begin(), order.end(), window);
  // Index of the window in the manager's list, or -1 when it is absent; FullScreenWithOverlays
  // reads a larger index as stacked over a smaller one.
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// Asks the primary screen on each call, so a change of screen size shows up at once.
QRect ScreenArea() { return QGuiApplication::primaryScreen()->geometry(); }

bool HasManagerState(WId window, const char* state) {
  // Runs xprop on the window's _NET_WM_STATE and searches its output text for the atom name as a
  // substring; output without the name, whatever the reason, reads as false.
  return tqtest::ProgramOutput({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).find(state) !=
         std::string::npos;
}

void ScannerFullScreen::SetUp() {
  // Missing prerequisites skip the test rather than fail it; only the xcb platform is accepted,
  // because the checks hand Qt window ids to X tools.
  if (!DisplayReady()) GTEST_SKIP() << "no X server of its own";
  for (const char* program : {"openbox", "xprop", "xwininfo", "xdotool"})
    if (!tqtest::HasProgram(program)) GTEST_SKIP() << "no " << program;
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  manager_ = tqtest::StartWindowManager();
  ASSERT_GT(manager_, 0) << "openbox did not start managing windows";
}

void ScannerFullScreen::TearDown() {
  // Acts only when SetUp got a manager pid, then polls for up to five seconds until ManagerRunning
  // reports false.
  if (manager_ > 0) {
    tqtest::StopProgram(manager_);
    tqtest::PumpUntil([] { return !tqtest::ManagerRunning(); }, std::chrono::seconds(5));
  }
}

void ScannerFullScreen::WithMainWindow(const std::function<void(scanner::FrameWnd&, QWidget& viewer)>& body) {
  // Each run writes its own settings file before the SDK starts.
  WriteSettingsFile("[Camera]\nType=1\n");
  scanner::Sdk& sdk = scanner::RealSdk();
  ASSERT_EQ(sdk.InitSdk(), TQ_OK);
  {
    // The inner block destroys the frame before DeinitSdk runs.
    scanner::FrameWnd frame(sdk);
    frame.show();
    // Waits up to 20 seconds for the viewer to hand out a picture. Failures are recorded with
    // EXPECT rather than ASSERT, so the frame is still closed and the SDK still released when the
    // picture never comes.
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

bool ScannerFullScreen::FullScreenWithOverlays(scanner::FrameWnd& frame, QWidget& viewer) {
  const QRect screen = ScreenArea();
  // Cheap Qt-side checks come first; screen grabs happen only once geometry, state, visibility and
  // stacking all hold.
  if (!viewer.isWindow() || !viewer.isVisible() || !viewer.isFullScreen() || viewer.geometry() != screen) return false;
  // ServerGeometry gives an optional, and an empty one never equals the screen rectangle.
  if (tqtest::ServerGeometry(viewer.winId()) != screen) return false;
  if (!HasManagerState(viewer.winId(), "_NET_WM_STATE_FULLSCREEN")) return false;
  scanner::FrameTools& tools = *frame.Tools();
  if (!tools.ToolBar().isVisible() || !tools.CaptureButton().isVisible()) return false;
  const std::vector<WId> order = tqtest::ManagerStackingOrder();
  // Requiring below >= 0 makes an unmanaged viewer fail; each overlay must also sit above it, and
  // more than 90 % of each overlay's pixels must appear on the screen.
  const int below = StackingPlace(order, viewer.winId());
  return below >= 0 && StackingPlace(order, tools.ToolBar().winId()) > below &&
         StackingPlace(order, tools.CaptureButton().winId()) > below && ScreenCornersShowTheViewer(viewer) &&
         ShareShownOnScreen(tools.ToolBar()) > 0.9 && ShareShownOnScreen(tools.CaptureButton()) > 0.9;
}

std::string ScannerFullScreen::Describe(scanner::FrameWnd& frame, QWidget& viewer) {
  // A child asked for its winId would get a native window of its own.
  if (!viewer.isWindow()) return "the viewer is not a window of its own";
  // Without a server geometry the default QRect prints as 0,0 size 0x0; the boolean checks print
  // as 0 or 1.
  const QRect at = tqtest::ServerGeometry(viewer.winId()).value_or(QRect());
  const QRect screen = ScreenArea();
  return "screen " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ", viewer window at " +
         std::to_string(at.x()) + "," + std::to_string(at.y()) + " size " + std::to_string(at.width()) + "x" +
         std::to_string(at.height()) + ", full-screen state " +
         std::to_string(HasManagerState(viewer.winId(), "_NET_WM_STATE_FULLSCREEN")) + ", corners " +
         std::to_string(ScreenCornersShowTheViewer(viewer)) + ", tool bar " +
         std::to_string(ShareShownOnScreen(frame.Tools()->ToolBar())) + " capture button " +
         std::to_string(ShareShownOnScreen(frame.Tools()->CaptureButton())) + " of their pixels on the screen";
}

void ScannerFullScreen::SaveScreen(const std::string& name) {
  // Only when $TQ_SCREENSHOT_DIR is set, writing <dir>/<name>.png; whether the save succeeds is
  // not checked.
  if (const char* folder = std::getenv("TQ_SCREENSHOT_DIR"))
    GrabScreen().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

void ScannerFullScreen::ExpectViewerInMainWindow(scanner::FrameWnd& frame, QWidget& viewer) {
  EXPECT_FALSE(viewer.isWindow());
  EXPECT_EQ(viewer.parentWidget(), &frame);
  // Recomputes the layout place at each call, since the frame's size and the close_thumbnail state
  // may still change while the poll runs.
  const auto place = [&] {
    return scanner::ViewerPlace(frame.rect(), frame.ToolbarHeight(), frame.Ui().IsVisible("close_thumbnail"));
  };
  // Gives the layout up to five seconds to settle; the EXPECT_EQ after it reports any mismatch
  // left at the end.
  tqtest::PumpUntil([&] { return viewer.geometry() == place(); }, std::chrono::seconds(5));
  EXPECT_EQ(viewer.geometry(), place());
  // Outside full screen both overlays must be hidden.
  EXPECT_FALSE(frame.Tools()->ToolBar().isVisible());
  EXPECT_FALSE(frame.Tools()->CaptureButton().isVisible());
}

}  // namespace scannertest
