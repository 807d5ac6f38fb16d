#pragma once
// Bringing a window to the user when the user asks for it (a second start).
// Qt activates a window as a program asking for itself, and a window manager
// guards the user against programs that steal the focus: a window on
// another virtual desktop than the user's is then only marked as wanting
// attention, and the user, who asked, sees nothing. So on X11 the window is
// moved to the desktop the user is on and activated as a pager or task bar
// activates it (the user's own request); elsewhere Qt's activation is all.
#include <QWidget>

namespace scanner {

// `window`: a top-level window the caller has shown. UI thread.
void BringWindowToUser(QWidget& window);

}  // namespace scanner
