/*
 * Queues a test's steps, then clicks the button that opens a modal device window, so the steps run
 * inside that window's loop.
 */
#include "IdFpTestSupport.h"

#include <QTimer>

#include "app/idfp/FpCollectorDialog.h"
#include "app/idfp/IdReaderDialog.h"

namespace scannertest {

void WithDeviceWindow(scanner::FrameWnd& frame, const char* button, const std::function<void()>& steps) {
  QTimer::singleShot(0, &frame, [&frame, steps] {
    steps();
    // Closing ends that loop so Click returns, even when an ASSERT cut the steps short.
    if (auto* dialog = frame.OpenIdReaderDialog()) dialog->Close(0);
    if (auto* dialog = frame.OpenFpCollectorDialog()) dialog->Close(0);
  });
  Click(frame, button);
}

void Click(scanner::NotifyTarget& target, const char* control) {
  scanner::Notification click;
  click.type = "click";
  click.sender = control;
  target.Notify(click);
}

}  // namespace scannertest
