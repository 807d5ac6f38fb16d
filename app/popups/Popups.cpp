/*
 * Provides the common machinery of the popups. Each popup is a hidden, frameless tool window with
 * its own skin layout. A user choice becomes a call on ViewerOps, and the value that call returns,
 * the state actually applied, is what the marks then show. Mutually exclusive options are lists of
 * mark names whose index is the mode number, so each list's order must match the sender names in
 * Notify.
 */
#include "app/popups/Popups.h"

#include "app/viewer/ViewerOps.h"

namespace scanner {
namespace {

// Index i of this list stands for colour mode i as passed to SetColorMode.
const QStringList kColorMarks = {"color_select", "gray_select", "binary_select"};
const QStringList kDeskewMarks = {"disable_deskew_select", "single_deskew_select", "multi_deskew_select"};

}  // namespace

const QSize PopupWindow::kImageSettingSize(372, 214);
const QSize PopupWindow::kDeskewSize(182, 128);
const QSize PopupWindow::kWatermarkSize(182, 86);

PopupWindow::PopupWindow(QWidget* owner, ViewerOps& ops, const QString& windowClass, const QString& layout,
                         const QSize& size)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), ops_(ops), skin_(this, layout, this) {
  setObjectName(windowClass);
  setFixedSize(size);
  hide();
}

void PopupWindow::SetMark(const QString& mark, bool on, const QString& option) {
  skin_.SetVisible(mark, on);
  if (!option.isEmpty()) skin_.SetSelected(option, on, false);
}

bool PopupWindow::MarkShown(const QString& mark) const { return skin_.IsVisible(mark); }

void PopupWindow::ShowOneMark(const QStringList& marks, int32_t index) {
  // An out-of-range index, such as 3 for three marks, leaves every mark as it was.
  if (index < 0 || index >= marks.size()) return;
  for (int32_t i = 0; i < marks.size(); ++i) skin_.SetVisible(marks[i], i == index);
}

int32_t PopupWindow::ShownMark(const QStringList& marks) const {
  // The search starts at 1, so 0 is returned whenever no later mark is shown, even if the first
  // mark is hidden too. If only "gray_select" is shown, the result is 1.
  for (int32_t i = 1; i < marks.size(); ++i)
    if (MarkShown(marks[i])) return i;
  return 0;
}

ImageSettingPopup::ImageSettingPopup(QWidget* owner, ViewerOps& ops)
    : PopupWindow(owner, ops, "TqScannerImageSetting", "image_setting", kImageSettingSize) {}

void ImageSettingPopup::SelectColorMode(int32_t mode) { ShowOneMark(kColorMarks, mode); }

int32_t ImageSettingPopup::GetColorMode() const { return ShownMark(kColorMarks); }

void ImageSettingPopup::Notify(const Notification& n) {
  if (n.type == "click") {
    // indexOf gives -1 for a sender not in the list, so clicks on other controls are ignored;
    // "binary" gives 2.
    const int32_t mode = static_cast<int32_t>(QStringList({"color", "gray", "binary"}).indexOf(n.sender));
    // The marks follow the mode ViewerOps returns, which may differ from the one clicked.
    if (mode >= 0) SelectColorMode(ops_.SetColorMode(mode));
  } else if (n.type == "selectchanged") {
    // A nonzero value means the option was checked. The mark then shows what ViewerOps reports it
    // applied.
    if (n.sender == "remove_bkcolor") SetRemoveBkColor(ops_.EnableRemoveBkColor(n.value != 0));
    else if (n.sender == "denoising") SetDenoising(ops_.EnableDenoising(n.value != 0));
  }
}

DeskewPopup::DeskewPopup(QWidget* owner, ViewerOps& ops)
    : PopupWindow(owner, ops, "TqScannerDeskew", "deskew", kDeskewSize) {}

void DeskewPopup::SelectType(int32_t type) { ShowOneMark(kDeskewMarks, type); }

int32_t DeskewPopup::GetType() const { return ShownMark(kDeskewMarks); }

void DeskewPopup::Notify(const Notification& n) {
  if (n.type != "click") return;
  const int32_t type =
      static_cast<int32_t>(QStringList({"disable_deskew", "single_deskew", "multi_deskew"}).indexOf(n.sender));
  // As with the colour modes, the shown type is the one SetDeskewType returns.
  if (type >= 0) SelectType(ops_.SetDeskewType(type));
}

WatermarkPopup::WatermarkPopup(QWidget* owner, ViewerOps& ops)
    : PopupWindow(owner, ops, "TqScannerWatermark", "watermark", kWatermarkSize) {}

void WatermarkPopup::Notify(const Notification& n) {
  if (n.type != "selectchanged") return;
  if (n.sender == "time_watermark") SetTimeWatermark(ops_.EnableTimeWatermark(n.value != 0));
  else if (n.sender == "text_watermark") SetTextWatermark(ops_.EnableTextWatermark(n.value != 0));
}

}  // namespace scanner
