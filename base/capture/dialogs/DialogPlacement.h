#pragma once
#include <QWidget>

namespace tq::capture {

// Centres the dialog on its owner, or without one on the available area of
// the screen it is on.
void CenterDialogOnOwner(QWidget& dialog, QWidget* owner);

}  // namespace tq::capture
