#pragma once
// Bringing a window to the user when the user asks for it (a second start).
// Qt activates a window as a program asking for itself, and a window manager
// guards the user against programs that steal the focus: a window on
// another virtual desktop than the user's is then only marked as wanting
// attention, and the user, who asked, sees nothing. So on X11 the window is
// activated as a pager or task bar activates it (the user's own request):
// the user is taken to the window's desktop, and the window is given back
// by the manager when minimised (in the state it had), raised and focused
// there. Elsewhere Qt's activation is all, the window un-minimised first.
#include <QWidget>

namespace scanner {

// `window`: a top-level window the caller has shown. UI thread.
void BringWindowToUser(QWidget& window);

}  // namespace scanner
