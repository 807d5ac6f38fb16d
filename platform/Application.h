#pragma once
// The Qt application object, whoever made it (the program, or
// GuiApplication.h for callers without one of their own), and its event loop.
// Qt Core only.
namespace platform {

// True when some application object exists (made here or by the program).
bool HasApplication();
// True when the calling thread is the application's thread.
bool OnApplicationThread();

// Runs the application's event loop until QuitEventLoop; gives its exit code.
int RunEventLoop();
// Ends RunEventLoop with `exitCode`; any thread. Asked before the loop runs,
// it ends the loop as soon as it starts. False when it cannot be asked.
bool QuitEventLoop(int exitCode);
// Handles the calling thread's events for `timeoutMs` milliseconds (at least
// the ones already waiting), waiting for new ones meanwhile.
void ProcessEventsFor(int timeoutMs);

}  // namespace platform
