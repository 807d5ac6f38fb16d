// Pictures of the popups over the main window, the full-screen overlays and
// every page of the settings dialog, for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <filesystem>

#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

// Saves `picture` as <dir>/<name>.png, dir being $TQ_SCREENSHOT_DIR or the
// test's own folder.
void SavePicture(const QImage& picture, const std::string& name) {
  const char* dir = std::getenv("TQ_SCREENSHOT_DIR");
  // An unset or empty TQ_SCREENSHOT_DIR falls back to the test's folder; create_directories makes
  // any missing parents, and a failed save fails the test.
  const std::string folder = dir && *dir ? dir : tqtest::TestDir();
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/" + name + ".png")));
}

// `windows` painted where they stand on the screen, over `background`
// (a grab of the first window when null).
QImage Composite(const QRect& area, const std::vector<QWidget*>& windows, QColor background = Qt::transparent) {
  // The picture starts filled with background, so where no visible window covers it the fill
  // shows, transparent by default.
  QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(background);
  QPainter painter(&picture);
  for (QWidget* window : windows)
    if (window->isVisible()) painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
  return picture;
}

TEST(ToolScreenshots, MainWindowWithEachPopupOpen) {
  RecordingSdk sdk;
  sdk.cameraRoles = {1, 4};
  scanner::FrameWnd frame(sdk);
  frame.show();
  // The short pump lets the shown frame lay out and paint before the first option is selected.
  tqtest::PumpFor(std::chrono::milliseconds(50));
  scanner::FrameTools& tools = *frame.Tools();
  const std::pair<const char*, QWidget*> popups[] = {
      {"image_setting", &tools.ImageSetting()}, {"deskew", &tools.Deskew()}, {"watermark", &tools.Watermark()}};
  for (const auto& [option, popup] : popups) {
    // Selecting with notification is what opens the popup; the option is deselected with
    // notification after the picture, so each picture is taken with only that option's popup asked
    // for.
    frame.Ui().SetSelected(option, true, true);
    tqtest::PumpFor(std::chrono::milliseconds(30));
    ASSERT_TRUE(popup->isVisible()) << option;
    SavePicture(Composite(frame.geometry(), {&frame, popup}), std::string("popup_") + option);
    frame.Ui().SetSelected(option, false, true);
  }
  frame.close();
}

TEST(ToolScreenshots, FullScreenOverlays) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  // Full screen is entered by the same click notification the button sends, then the toolbar is
  // set to its custom state.
  frame.Notify({"click", "fullscreen"});
  tqtest::PumpFor(std::chrono::milliseconds(30));
  scanner::FrameTools& tools = *frame.Tools();
  tools.ToolBar().SetCustom(true);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The overlays are composited over the whole primary screen on a fixed grey, so the areas they
  // leave uncovered stay visible in the picture.
  SavePicture(Composite(screen, {&tools.ToolBar(), &tools.CaptureButton()}, QColor(0x50, 0x58, 0x60)),
              "fullscreen_overlays");
  SavePicture(tools.ToolBar().grab().toImage(), "fullscreen_toolbar");
  frame.close();
}

TEST(ToolScreenshots, EverySettingsPage) {
  RecordingSdk sdk;
  sdk.audioDevices = 2;
  scanner::FrameWnd frame(sdk);
  // These options are stored before the dialog is built, so its pages are drawn with them in
  // force.
  frame.Options().SetTimeWatermarkPos(9, 3000, 6000);
  frame.Options().SetTimeWatermarkColor(0x0000C0FF);
  frame.Options().SetTextWatermarkText(L"仅供办理业务使用");
  scanner::SettingDialog dialog(&frame, frame.Options(), {});
  dialog.show();
  // Each page is chosen by selecting its option with notification, then pumped so it is painted
  // before the grab.
  for (const char* page : {"watermark", "capture", "image_combine", "output", "capture_barcode"}) {
    dialog.Ui().SetSelected(page, true, true);
    tqtest::PumpFor(std::chrono::milliseconds(30));
    SavePicture(dialog.grab().toImage(), std::string("settings_") + page);
  }
  // The dialog is closed before the frame it was given as parent.
  dialog.Close(0);
  frame.close();
}

}  // namespace
}  // namespace scannertest
