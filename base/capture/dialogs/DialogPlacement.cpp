/*
 * Centres a dialog over its owner's frame or, without an owner, over the available area of its
 * screen.
 */
#include "capture/dialogs/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace tq::capture {

void CenterDialogOnOwner(QWidget& dialog, QWidget* owner) {
  // The size is settled first so that the frame size used for centring is the one that will be
  // shown.
  dialog.adjustSize();
  QRect area;
  if (owner) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // When neither the owner nor a screen gives an area, the dialog stays where it is.
  if (area.isNull()) return;
  const QSize size = dialog.frameGeometry().size();
  dialog.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

}  // namespace tq::capture
