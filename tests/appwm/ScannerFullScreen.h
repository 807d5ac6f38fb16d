#pragma once
// TqScanner on a real X server under openbox, on the real SDK with the
// virtual camera: the fixture the full-screen window tests share. Each test
// program starts its own display as a global (so it is up before the Qt
// application) and says through DisplayReady() whether it came up. With
// $TQ_SCREENSHOT_DIR set, SaveScreen keeps the screen there as a PNG.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/FrameWnd.h"

namespace scannertest {

// Defined by each test program beside its display.
bool DisplayReady();

// The screen as Qt has it now (it follows a change of the screen's size).
QRect ScreenArea();

// Where `window` stands in the manager's stacking, -1 when it is not managed.
int StackingPlace(const std::vector<WId>& order, WId window);

// The share of the window's own pixels that the screen shows where the
// server has it.
double ShareShownOnScreen(QWidget& window);

// The manager's state atom on the window, as xprop prints it.
bool HasManagerState(WId window, const char* state);

class ScannerFullScreen : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program's main window on the live picture of the virtual camera,
  // handed to `body`, and closed after.
  void WithMainWindow(const std::function<void(scanner::FrameWnd&, QWidget& viewer)>& body);

  // The viewer's own window covers the screen in Qt and on the server, in the
  // manager's full-screen state, and the screen shows it to every corner
  // with both overlays stacked over it and shown whole.
  static bool FullScreenWithOverlays(scanner::FrameWnd& frame, QWidget& viewer);
  static std::string Describe(scanner::FrameWnd& frame, QWidget& viewer);
  static void SaveScreen(const std::string& name);
  // Back in the main window: the viewer is its child again, at the place the
  // main window's layout gives it for its size now.
  static void ExpectViewerInMainWindow(scanner::FrameWnd& frame, QWidget& viewer);

  pid_t manager_ = -1;
  ScopedVirtualDevices virtualDevices_;
};

}  // namespace scannertest
