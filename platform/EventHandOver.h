#pragma once
// Posting a Qt event to an object of another thread. Qt's queue hands events
// between threads under its own locks; each hand-over made here is also
// published through an atomic counter that the receiver reads before it
// touches the event, so that tools seeing only our code (ThreadSanitizer
// with the distribution's Qt) see the order the queue guarantees.
class QObject;
class QEvent;

namespace platform {

// Posts the event (ownership passes to Qt's queue). Any thread.
void HandOverEvent(QObject* receiver, QEvent* event);
// Call first thing in the receiver's event handler.
void TakeEventHandOver();

}  // namespace platform
