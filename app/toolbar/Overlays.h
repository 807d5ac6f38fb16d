#pragma once
// The two windows that float over the full-screen viewer while the main
// window is hidden: a bar of viewer tools at the bottom centre and a large
// capture button at the bottom right. Both live as long as the main window,
// are owned by the viewer's window and kept above it, stay up when the user
// works in the picture (losing the focus does nothing), and forward every
// action to the main window's operations.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/skin/Skin.h"

namespace scanner {

class ViewerOps;

class OverlayWindow : public QWidget, public NotifyTarget {
 public:
  OverlayWindow(QWidget* mainWindow, QWidget* viewerWindow, const QString& windowClass, const QString& layout,
                const QSize& size);
  Skin& Ui() { return skin_; }

 protected:
  // A window manager keeps a window above the one that owns it. The
  // viewer's widget is a window of its own only in full screen, a new one
  // each time: the owner is taken as it stands whenever the overlay shows.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  Skin skin_;

 private:
  QPointer<QWidget> viewerWindow_;
};

class ToolBarOverlay : public OverlayWindow {
 public:
  ToolBarOverlay(QWidget* mainWindow, QWidget* viewerWindow, ViewerOps& ops);
  // The bar's "custom" option, set without notification.
  void SetCustom(bool on) { skin_.SetSelected("custom", on, false); }
  void Notify(const Notification& notification) override;

 private:
  ViewerOps& ops_;
};

class CaptureOverlay : public OverlayWindow {
 public:
  // `capture` runs the main window's capture with its messages.
  CaptureOverlay(QWidget* mainWindow, QWidget* viewerWindow, std::function<void()> capture);
  void Notify(const Notification& notification) override;

 private:
  std::function<void()> capture_;
};

}  // namespace scanner
