#pragma once
// The Qt application object, whoever made it (the program, or
// GuiApplication.h for callers without one of their own), and its event loop.
// Qt Core only.
//
// An application object is used only once it is fully made: while the SDK
// makes or destroys one of its own (GuiApplication.h) on some thread, the
// other threads see none, as Qt's instance pointer is set early in the
// constructor, long before fonts or the platform integration exist.
class QCoreApplication;

namespace platform {

// The application object (made here or by the program) once it is fully
// made; null while there is none or while the SDK is making or destroying
// its own. Cast it to the kind a caller needs (QGuiApplication for fonts,
// QApplication for widgets). Any thread.
QCoreApplication* ReadyApplication();
// True when ReadyApplication gives one.
bool HasApplication();
// True when the calling thread is the ready application's thread.
bool OnApplicationThread();

// Held on the thread that makes or destroys the SDK's own application
// object, for as long as that takes: ReadyApplication gives null meanwhile.
class ApplicationChange {
 public:
  ApplicationChange();
  ~ApplicationChange();
  ApplicationChange(const ApplicationChange&) = delete;
  ApplicationChange& operator=(const ApplicationChange&) = delete;
};

// Runs the application's event loop until QuitEventLoop; gives its exit code.
int RunEventLoop();
// Ends RunEventLoop with `exitCode`; any thread. Asked before the loop runs,
// it ends the loop as soon as it starts. False when it cannot be asked.
bool QuitEventLoop(int exitCode);
// Handles the calling thread's events for `timeoutMs` milliseconds (at least
// the ones already waiting), waiting for new ones meanwhile.
void ProcessEventsFor(int timeoutMs);

}  // namespace platform
