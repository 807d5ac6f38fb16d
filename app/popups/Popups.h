#pragma once
// The three popups that drop down under options of the main window's tool
// row: image processing, deskewing and watermarks. Each forwards a choice to
// the main window's viewer operations and shows the state they return with
// its "_select" marks; the marks are also the state the main window saves at
// exit. Made hidden with the main window; the main window places, shows and
// hides them as their option is selected (they close when they lose the
// focus).
#include <QWidget>

#include "app/skin/Skin.h"

namespace scanner {

class ViewerOps;

class PopupWindow : public QWidget, public NotifyTarget {
 public:
  PopupWindow(QWidget* owner, ViewerOps& ops, const QString& windowClass, const QString& layout, const QSize& size);
  Skin& Ui() { return skin_; }
  static const QSize kImageSettingSize, kDeskewSize, kWatermarkSize;

 protected:
  // Shows `mark` and sets `option` (when given) without a notification.
  void SetMark(const QString& mark, bool on, const QString& option = {});
  // Visibility of a mark; false when the layout lacks it.
  bool MarkShown(const QString& mark) const;
  // Shows exactly one of `marks` (by index); other indexes change nothing.
  void ShowOneMark(const QStringList& marks, int32_t index);
  // The index of the first of `marks` shown among those after the first,
  // else 0.
  int32_t ShownMark(const QStringList& marks) const;

  ViewerOps& ops_;
  Skin skin_;
};

class ImageSettingPopup : public PopupWindow {
 public:
  ImageSettingPopup(QWidget* owner, ViewerOps& ops);
  void SelectColorMode(int32_t mode);
  int32_t GetColorMode() const;
  void SetRemoveBkColor(bool on) { SetMark("remove_bkcolor_select", on, "remove_bkcolor"); }
  void SetDenoising(bool on) { SetMark("denoising_select", on, "denoising"); }
  bool IsRemoveBkColor() const { return MarkShown("remove_bkcolor_select"); }
  bool IsDenoising() const { return MarkShown("denoising_select"); }
  void Notify(const Notification& notification) override;
};

class DeskewPopup : public PopupWindow {
 public:
  DeskewPopup(QWidget* owner, ViewerOps& ops);
  void SelectType(int32_t type);
  int32_t GetType() const;
  void Notify(const Notification& notification) override;
};

class WatermarkPopup : public PopupWindow {
 public:
  WatermarkPopup(QWidget* owner, ViewerOps& ops);
  void SetTimeWatermark(bool on) { SetMark("time_watermark_select", on, "time_watermark"); }
  void SetTextWatermark(bool on) { SetMark("text_watermark_select", on, "text_watermark"); }
  bool IsTimeWatermark() const { return MarkShown("time_watermark_select"); }
  bool IsTextWatermark() const { return MarkShown("text_watermark_select"); }
  void Notify(const Notification& notification) override;
};

}  // namespace scanner
