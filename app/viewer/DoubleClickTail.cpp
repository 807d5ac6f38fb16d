#include "app/viewer/DoubleClickTail.h"

#include <QCoreApplication>
#include <QEvent>

namespace scanner {

DoubleClickTail::~DoubleClickTail() { Disarm(); }

void DoubleClickTail::Arm() {
  if (armed_) return;
  armed_ = true;
  releasePending_ = false;
  QCoreApplication::instance()->installEventFilter(this);
}

void DoubleClickTail::Disarm() {
  if (!armed_) return;
  armed_ = false;
  releasePending_ = false;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Widgets see the second press of a double click only as the double click
// (the press that made it goes to the window, not to them).
bool DoubleClickTail::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (releasePending_) return true;
      releasePending_ = true;
      return true;
    case QEvent::MouseButtonRelease:
      if (!releasePending_) return false;
      Disarm();
      return true;
    case QEvent::MouseButtonPress:
      Disarm();
      return false;
    default:
      return false;
  }
}

}  // namespace scanner
