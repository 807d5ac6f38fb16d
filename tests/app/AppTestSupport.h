#pragma once
// Helpers of the program's tests: the settings file written by hand, and
// screenshots kept where a person can look at them.
#include <QWidget>
#include <string>

namespace scannertest {

// Replaces the settings file with `text` (UTF-8 ini lines).
void WriteSettingsFile(const std::string& text);
std::string ReadSettingsFile();

// Saves a picture of `widget` as <dir>/<name>.png, where dir is
// $TQ_SCREENSHOT_DIR or the test's own folder; gives the path.
std::string SaveScreenshot(QWidget& widget, const std::string& name);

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
