#pragma once
// A test program's own X server (and window manager) on a real display:
// Xvfb started before the test main makes the Qt application, which reads
// DISPLAY once, and what the server says of its windows.
#include <sys/types.h>

#include <QRect>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

namespace tqtest {

// Starts Xvfb on a free display of the given size and points DISPLAY and the
// Qt platform at it; a program makes one as a global, so it is up before main.
// Without Xvfb, Ready() is false and the tests skip. Xvfb keeps the size it
// started with whatever RandR asks; a display whose screen must change size
// is served by Xvnc, which takes RandR's sizes as a monitor would.
class PrivateDisplay {
 public:
  enum class Screen { kFixed, kChangeable };
  PrivateDisplay(int width, int height, Screen screen = Screen::kFixed);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A program started in the background (-1 when it could not be), and ended.
pid_t StartProgram(const std::vector<std::string>& arguments);
void StopProgram(pid_t pid);

// What a program printed, empty when it failed or ran longer than 10 s.
std::string ProgramOutput(const std::vector<std::string>& arguments);
bool HasProgram(const char* name);

// Whether a window manager runs on the display: the root names the
// manager's check window, and that window still exists.
bool ManagerRunning();

// Starts openbox on the display and gives its process once it manages new
// windows; -1 (nothing left running) when it does not within 20 s.
pid_t StartWindowManager();

// Where the server has the window on the screen.
std::optional<QRect> ServerGeometry(WId window);
// Gives the display's screen a new size through RandR (as a resolution
// change or a monitor swap does); false when the server refused it.
bool SetScreenSize(int width, int height);

// Whether the window and all its ancestors are mapped, so it can be seen.
bool Viewable(WId window);

// The managed windows from bottom to top, as the manager stacks them.
std::vector<WId> ManagerStackingOrder();

}  // namespace tqtest
