#pragma once
// The two windows that float over the full-screen viewer while the main
// window is hidden: a bar of viewer tools at the bottom centre and a large
// capture button at the bottom right. Both are owned by the viewer's window
// and kept above it, stay up when the user works in the picture (losing the
// focus does nothing), and forward every action to the main window's
// operations.
#include <QWidget>
#include <functional>

#include "app/skin/Skin.h"

namespace scanner {

class ViewerOps;

class OverlayWindow : public QWidget, public NotifyTarget {
 public:
  OverlayWindow(QWidget* viewerWindow, const QString& windowClass, const QString& layout, const QSize& size);
  Skin& Ui() { return skin_; }

 protected:
  Skin skin_;
};

class ToolBarOverlay : public OverlayWindow {
 public:
  ToolBarOverlay(QWidget* viewerWindow, ViewerOps& ops);
  // The bar's "custom" option, set without notification.
  void SetCustom(bool on) { skin_.SetSelected("custom", on, false); }
  void Notify(const Notification& notification) override;

 private:
  ViewerOps& ops_;
};

class CaptureOverlay : public OverlayWindow {
 public:
  // `capture` runs the main window's capture with its messages.
  CaptureOverlay(QWidget* viewerWindow, std::function<void()> capture);
  void Notify(const Notification& notification) override;

 private:
  std::function<void()> capture_;
};

}  // namespace scanner
