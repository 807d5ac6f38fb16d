#pragma once
// Helpers of the program's tests: the settings file written by hand, and
// screenshots kept where a person can look at them.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>

namespace scannertest {

// Replaces the settings file with `text` (UTF-8 ini lines).
void WriteSettingsFile(const std::string& text);
std::string ReadSettingsFile();

// Saves a picture of `widget` as <dir>/<name>.png, where dir is
// $TQ_SCREENSHOT_DIR or the test's own folder; gives the path.
std::string SaveScreenshot(QWidget& widget, const std::string& name);

// Answers whatever modal window comes while this lives, so nothing waits:
// every `period` the program's message box, if one is up, has its text kept
// (and its picture saved as `screenshot`, when named) and is closed; any
// other modal window is closed.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::chrono::milliseconds period, std::string screenshot = {});
  // The text of the last message box answered; empty while there was none.
  const QString& Shown() const { return shown_; }

 private:
  QTimer timer_;
  QString shown_;
  std::string screenshot_;
};

// The virtual camera and microphone stand in while this lives; later tests
// in the same process see the real devices (none) again.
class ScopedVirtualDevices {
 public:
  ScopedVirtualDevices();
  ~ScopedVirtualDevices();
  ScopedVirtualDevices(const ScopedVirtualDevices&) = delete;
  ScopedVirtualDevices& operator=(const ScopedVirtualDevices&) = delete;
};

}  // namespace scannertest
