#pragma once
// Driving the modal ID card and fingerprint windows from a test: the window
// is opened by its button on the main window, the test's steps run inside
// its modal loop, and the window is closed afterwards whatever happened.
#include <functional>

#include "app/FrameWnd.h"

namespace scannertest {

// Clicks `button` ("read_idcard" or "read_fingerprint") on the main window
// and runs `steps` once the window is shown.
void WithDeviceWindow(scanner::FrameWnd& frame, const char* button, const std::function<void()>& steps);

// A notification as the skin sends it.
void Click(scanner::NotifyTarget& target, const char* control);

}  // namespace scannertest
