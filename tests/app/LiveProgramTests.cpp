// The program run as its start command runs it, on the real SDK with the
// virtual document camera: the live picture reaches the viewer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdlib>

#include "AppTestSupport.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"

namespace scannertest {
namespace {

scanner::FrameWnd* RunningFrame() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* frame = dynamic_cast<scanner::FrameWnd*>(window)) return frame;
  return nullptr;
}

// True when the viewer's part of the window shows more than its background.
bool ViewerShowsAPicture(scanner::FrameWnd& frame) {
  const QImage shot = frame.grab().toImage();
  const QRect viewer(1, frame.ToolbarHeight() + 37, frame.width() - 202, frame.height() - frame.ToolbarHeight() - 78);
  int differing = 0;
  for (int y = viewer.top(); y < viewer.bottom(); y += 7)
    for (int x = viewer.left(); x < viewer.right(); x += 7)
      if (shot.pixel(x, y) != shot.pixel(viewer.center())) ++differing;
  return differing > 100;
}

TEST(LiveProgram, VirtualCameraPictureShowsInTheViewer) {
  ScopedVirtualDevices virtualDevices;
  bool sawPicture = false;
  bool hadViewer = false;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    scanner::FrameWnd* frame = RunningFrame();
    if (!frame) return;
    hadViewer = frame->Viewer() != nullptr;
    if (hadViewer && !frame->OpenedCamera()) {
      // Open whichever camera group the virtual camera landed in.
      for (const char* option : {"doc_setting", "customer_setting", "scene_setting"})
        if (frame->Ui().IsVisible(QString(option) + "_layout")) {
          frame->Ui().SetSelected(option, true, true);
          break;
        }
    }
    sawPicture = hadViewer && ViewerShowsAPicture(*frame);
    if (sawPicture || !hadViewer || clock.elapsed() > 15000) {
      poll.stop();
      SaveScreenshot(*frame, "main_window_live");
      frame->close();
    }
  });
  poll.start(100);
  EXPECT_EQ(scanner::RunScanner(scanner::RealSdk()), 0);
  if (!hadViewer) GTEST_SKIP() << "this build of the SDK has no viewer yet";
  EXPECT_TRUE(sawPicture);
}

}  // namespace
}  // namespace scannertest
