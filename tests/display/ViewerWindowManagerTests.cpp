// Full screen on a real X server, without and with a window manager: the
// viewer's window covers the whole screen (in the manager's full-screen
// state when there is one) and comes back into its host window at its
// place, round after round, also after the host was resized in between.
// The program starts its own Xvfb (and openbox for the managed cases), so it
// runs the same from ctest and by hand. With $TQ_SCREENSHOT_DIR set, the
// screen under openbox in full screen is saved there as a PNG to look at.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "TqBase.h"
#include "display/viewer/ViewerAccess.h"
#include "display/viewer/ViewerWidget.h"
#include "support/PrivateDisplay.h"
#include "support/TestEnv.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
const QColor kBackground(0xc0, 0x20, 0x10);

tqtest::PrivateDisplay display(kScreenWidth, kScreenHeight);

using tqtest::HasProgram;
using tqtest::ManagerRunning;
using tqtest::ServerGeometry;
using tqtest::StopProgram;
using tqtest::Viewable;

std::string Output(const std::vector<std::string>& argv) { return tqtest::ProgramOutput(argv); }

bool InFullScreenState(WId window) {
  return Output({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"}).find("_NET_WM_STATE_FULLSCREEN") !=
         std::string::npos;
}

class FullScreenOnX : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!display.Ready()) GTEST_SKIP() << "no Xvfb";
    if (!HasProgram("xwininfo") || !HasProgram("xprop")) GTEST_SKIP() << "no xwininfo or xprop";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    if (GetParam()) {
      if (!HasProgram("openbox")) GTEST_SKIP() << "no openbox";
      manager_ = tqtest::StartWindowManager();
      ASSERT_GT(manager_, 0) << "openbox did not start managing windows";
    } else {
      ASSERT_FALSE(ManagerRunning());
    }
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateTopLevelWindow(L"host", 800, 600, &host_), TQ_OK);
    Host()->move(40, 30);
    ASSERT_EQ(TqCreateViewer(host_, nullptr, nullptr, &viewer_), TQ_OK);
    const TqRect place{10, 10, 610, 460};
    ASSERT_EQ(TqSetViewerPosition(viewer_, &place), TQ_OK);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return ServerGeometry(Host()->winId()).has_value(); }));
  }
  void TearDown() override {
    if (viewer_) {
      EXPECT_EQ(TqDestroyViewer(viewer_), TQ_OK);
    }
    if (host_) {
      EXPECT_EQ(TqDestroyTopLevelWindow(host_), TQ_OK);
    }
    tqtest::PumpFor(std::chrono::milliseconds(20));
    if (host_) TqDeinitSdk();
    if (manager_ > 0) {
      StopProgram(manager_);
      tqtest::PumpUntil([] { return !ManagerRunning(); }, std::chrono::seconds(5));
    }
  }

  QWidget* Host() { return reinterpret_cast<QWidget*>(host_); }
  QWidget* Widget() { return tq::display::LiveViewers().Find(viewer_)->widget; }
  int32_t IsFullScreen() {
    int32_t value = -1;
    EXPECT_EQ(TqIsViewerFullScreen(viewer_, &value), TQ_OK);
    return value;
  }

  // The viewer's own window covers the screen, on the server and in Qt.
  bool CoversTheScreen() {
    QWidget* widget = Widget();
    if (!widget->isWindow() || !widget->isVisible()) return false;
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    if (ServerGeometry(widget->winId()) != screen || widget->geometry() != screen) return false;
    if (!Viewable(widget->winId())) return false;
    if (GetParam() && !InFullScreenState(widget->winId())) return false;
    return ScreenShowsTheViewerAtItsCorners();
  }

  // What the screen shows, read back from the server: the viewer's
  // background in every corner, so nothing lies over it.
  bool ScreenShowsTheViewerAtItsCorners() {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (shot.size() != QSize(kScreenWidth, kScreenHeight)) return false;
    for (const QPoint at : {QPoint(3, 3), QPoint(kScreenWidth - 4, 3), QPoint(3, kScreenHeight - 4),
                            QPoint(kScreenWidth - 4, kScreenHeight - 70)})
      if (QColor(shot.pixel(at)) != kBackground) return false;
    return true;
  }

  void SaveScreen(const char* name) {
    const char* folder = std::getenv("TQ_SCREENSHOT_DIR");
    if (!folder || !HasProgram("import")) return;
    Output({"import", "-window", "root", std::string(folder) + "/" + name});
  }

  pid_t manager_ = -1;
  TqWnd host_ = nullptr;
  TqViewer viewer_ = nullptr;
};

// What the application does: the host is hidden while the viewer covers the
// screen and shown again after; between rounds the user resizes the host and
// the viewer is laid out to its new size.
TEST_P(FullScreenOnX, CoversTheScreenAndComesBackRoundAfterRound) {
  const auto frame = [] {
    TqImage image = nullptr;
    TqCreateImage(320, 240, TQ_IMAGE_COLOR, &image);
    return image;
  }();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(TqWriteImageToViewer(viewer_, frame), TQ_OK);
  TqDestroyImage(frame);
  ASSERT_EQ(TqSetViewerBkColor(viewer_, 0x1020c0), TQ_OK);
  // The application's full-screen tool bar: a window of its own parented to
  // the viewer's window, shown over it while it covers the screen.
  auto* toolBar = new QWidget(Widget(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
  toolBar->setAttribute(Qt::WA_ShowWithoutActivating);
  toolBar->setStyleSheet("background: #3060c0");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const QRect place = Widget()->geometry();
    ASSERT_EQ(TqEnableViewerFullScreen(viewer_), TQ_OK);
    EXPECT_EQ(IsFullScreen(), 1);
    Host()->hide();
    toolBar->setGeometry(kScreenWidth / 2 - 160, kScreenHeight - 50, 320, 42);
    toolBar->show();
    toolBar->raise();
    ASSERT_TRUE(tqtest::PumpUntil([&] { return CoversTheScreen(); })) << "viewer window at "
        << ServerGeometry(Widget()->winId()).value_or(QRect()).x() << ","
        << ServerGeometry(Widget()->winId()).value_or(QRect()).y() << " size "
        << ServerGeometry(Widget()->winId()).value_or(QRect()).width() << "x"
        << ServerGeometry(Widget()->winId()).value_or(QRect()).height();
    if (round == 1 && GetParam()) SaveScreen("viewer-full-screen-openbox.png");

    ASSERT_EQ(TqDisableViewerFullScreen(viewer_), TQ_OK);
    EXPECT_EQ(IsFullScreen(), 0);
    toolBar->hide();
    Host()->showNormal();
    ASSERT_TRUE(tqtest::PumpUntil([&] { return Host()->isVisible() && ServerGeometry(Host()->winId()).has_value(); }));
    EXPECT_FALSE(Widget()->isWindow());
    EXPECT_EQ(Widget()->parentWidget(), Host());
    EXPECT_TRUE(Widget()->isVisible());
    EXPECT_EQ(Widget()->geometry(), place);
    EXPECT_FALSE(Widget()->windowState() & Qt::WindowFullScreen);

    // The user makes the host larger; the viewer follows it.
    const QSize bigger = Host()->size() + QSize(60, 40);
    Host()->resize(bigger);
    ASSERT_TRUE(tqtest::PumpUntil([&] {
      const auto geometry = ServerGeometry(Host()->winId());
      return geometry && geometry->size() == bigger;
    }));
    const TqRect grown{10, 10, bigger.width() - 10, bigger.height() - 10};
    ASSERT_EQ(TqSetViewerPosition(viewer_, &grown), TQ_OK);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenOnX, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("UnderOpenbox") : std::string("WithoutManager");
                         });

}  // namespace
