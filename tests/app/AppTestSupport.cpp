/*
 * Test helpers that write and read the program's settings file at the path ConfigFilePath gives,
 * save PNG pictures of widgets, set the virtual-device environment variable for a scope, and
 * answer modal windows on a timer so that a test's modal loop always ends.
 */
#include "AppTestSupport.h"

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/MsgBox.h"
#include "app/settings/ConfigFile.h"
#include "support/TestEnv.h"

namespace scannertest {

void WriteSettingsFile(const std::string& text) {
  const std::filesystem::path path(scanner::ConfigFilePath());
  // The settings folder is created first, so writing works in a fresh test folder; truncation
  // replaces any earlier text whole.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadSettingsFile() {
  std::ifstream file(scanner::ConfigFilePath(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string SaveScreenshot(QWidget& widget, const std::string& name) {
  const char* dir = std::getenv("TQ_SCREENSHOT_DIR");
  // An unset variable and an empty one both fall back to the test's own folder.
  const std::string folder = dir && *dir ? dir : tqtest::TestDir();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".png";
  widget.grab().save(QString::fromStdString(path));
  return path;
}

// The last argument of 1 overwrites any value already set.
ScopedVirtualDevices::ScopedVirtualDevices() { setenv("TQ_VIRTUAL_DEVICES", "1", 1); }
ScopedVirtualDevices::~ScopedVirtualDevices() { unsetenv("TQ_VIRTUAL_DEVICES"); }

ModalAnswerer::ModalAnswerer(std::chrono::milliseconds period, std::string screenshot)
    : screenshot_(std::move(screenshot)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    // Only the program's message box has its text kept and a picture taken; it is closed with
    // result 0, and other modal windows are simply closed.
    if (auto* box = dynamic_cast<scanner::MsgBox*>(modal)) {
      shown_ = box->Msg();
      if (!screenshot_.empty()) SaveScreenshot(*box, screenshot_);
      box->Close(0);
    } else if (modal) {
      modal->close();
    }
  });
  timer_.start(period);
}

}  // namespace scannertest
