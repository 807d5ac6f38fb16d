#pragma once
// The ID card window: while it is open the main window's reader reads every
// card laid on it, and the window shows the card's fields and face photo.
// It shows whether a reader is attached and follows readers that come and
// go. The window keeps no card: texts go into the labels and the photo into
// the picture pane while the record is valid.
#include <memory>

#include "app/idfp/ShowPane.h"
#include "app/skin/SkinDialog.h"

namespace scanner {

class FrameWnd;

class IdReaderDialog : public SkinDialog {
 public:
  explicit IdReaderDialog(FrameWnd& frame);
  // Takes the picture pane down, then stops reading.
  ~IdReaderDialog() override;

  // Attached look; starts reading.
  void ShowLinked();
  // Detached look; stops reading. The last card stays shown.
  void ShowUnlinked();
  // Fills the labels and the photo from one record.
  void ShowIdInfo(IdInfo info);

  void Notify(const Notification& notification) override;
  ShowPane* Photo() const { return photo_.get(); }

 private:
  void ClearCard();

  FrameWnd& frame_;
  std::unique_ptr<ShowPane> photo_;
};

}  // namespace scanner
