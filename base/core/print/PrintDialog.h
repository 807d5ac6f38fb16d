#pragma once
// Placing the print dialog: centred on its owner window, or on the work area
// of the screen it is on when it has no owner.
#include <QPoint>
#include <QRect>

namespace tq {

// The dialog's new top-left corner: its centre on the reference's centre,
// its size kept (integer halves, rounded toward zero; a dialog larger than
// the reference overhangs it on both sides).
QPoint CentreDialogOnOwner(const QRect& dialog, const QRect& reference);

}  // namespace tq
