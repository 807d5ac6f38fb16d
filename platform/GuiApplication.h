#pragma once
// The Qt application object for callers that have none of their own (a C
// program using the SDK): created on demand, with the offscreen platform when
// there is no display to show windows on. Part of the window half (Qt Widgets).
namespace platform {

// Creates a QApplication on the calling thread unless one exists. Calls are
// counted; only an application made here is destroyed by the last release.
void AcquireApplication();
void ReleaseApplication();

}  // namespace platform
