/*
 * Gives each modal window its fixed size, a frameless frame and a skin that reports back to the
 * dialog itself. ShowModal centres the window and returns the code passed to Close.
 */
#include "app/skin/SkinDialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace scanner {

SkinDialog::SkinDialog(QWidget* owner, const QString& windowClass, const QString& layout, const QSize& size)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), skin_(this, layout, this) {
  setObjectName(windowClass);
  setFixedSize(size);
}

void SkinDialog::CenterWindow() {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  // The owner's frame is used only while it is shown. Otherwise the primary screen's free area is
  // used.
  QRect around = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
  if (around.isEmpty() && QGuiApplication::primaryScreen())
    around = QGuiApplication::primaryScreen()->availableGeometry();
  move(around.center() - QPoint(width() / 2, height() / 2));
}

int SkinDialog::ShowModal() {
  CenterWindow();
  return exec();
}

void SkinDialog::Notify(const Notification& notification) {
  // Every other notification is ignored here.
  if (notification.type == "click" && notification.sender == "closebtn") Close(0);
}

}  // namespace scanner
