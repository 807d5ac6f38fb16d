/*
 * Wraps one SDK picture pane whose handle is created in the constructor and destroyed in the
 * destructor.
 */
#include "app/idfp/ShowPane.h"

namespace scanner {

namespace {
constexpr uint32_t kPaneGround = 0xD8D8D8;
}

ShowPane::ShowPane(Sdk& sdk, QWidget* parent, const QRect& place) : sdk_(sdk) {
  // A nonzero result is a failure. `show_` then stays null, so the destructor skips DestroyShow.
  if (const TqResult result = sdk_.CreateShow(parent, &show_)) {
    qWarning("TqScanner: no picture pane (%d)", result);
    return;
  }
  sdk_.SetShowPosition(show_, place);
  sdk_.SetShowBkColor(show_, kPaneGround);
  sdk_.SetShowVisible(show_, true);
}

ShowPane::~ShowPane() {
  if (show_) sdk_.DestroyShow(show_);
}

void ShowPane::Write(TqImage image) {
  if (image) sdk_.WriteImageToShow(show_, image);
}

void ShowPane::Clear() { sdk_.ClearShowImage(show_); }

}  // namespace scanner
