/*
 * Starts a private X server for the tests and wraps the command-line X tools they query. The
 * constructor spawns Xvfb or Xvnc with a pipe on descriptor 9, reads the display number the server
 * writes there, and only then points DISPLAY and the Qt platform at it; ready_ stays false
 * otherwise. The other helpers run programs through ProgramOutput, which gathers standard output
 * within ten seconds and yields text only on a zero exit, and parse what xprop, xwininfo and
 * xrandr print. StartWindowManager builds on them to wait until openbox both names itself and
 * manages a probe window.
 */
#include "support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <regex>

#include "support/TestEnv.h"

extern char** environ;

namespace tqtest {
namespace {

// argv points into `arguments`, which must outlive the call; posix_spawnp searches PATH and passes
// this process's environment. Yields -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height, Screen screen) {
  int fds[2];
  // Without a pipe, pid_ keeps its default and ready_ stays false.
  if (pipe(fds) != 0) return;
  // Xvfb picks a free display and writes its number to descriptor 9.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 9);
  // The child gets the write end as descriptor 9 and closes the read end.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (screen == Screen::kFixed)
    pid_ = Spawn({"Xvfb", "-displayfd", "9", "-screen", "0", size + "x24", "-nolisten", "tcp"}, &actions);
  else  // no VNC port and no password: nobody but the test reaches it
    pid_ = Spawn({"Xvnc", "-displayfd", "9", "-geometry", size, "-depth", "24", "-rfbport", "-1", "-SecurityTypes",
                  "None", "-nolisten", "tcp"},
                 &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copy of the write end; if the server ends without writing, the read then
  // reaches end of file.
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c = 0;
  while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // No number means no usable display, so the server is stopped.
  if (number.empty()) {
    StopProgram(pid_);
    pid_ = -1;
    return;
  }
  // Overwrites any DISPLAY the process had, for the rest of the process.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ready_ = true;
}

PrivateDisplay::~PrivateDisplay() { StopProgram(pid_); }

pid_t StartProgram(const std::vector<std::string>& arguments) { return Spawn(arguments, nullptr); }

void StopProgram(pid_t pid) {
  // A pid of zero or less is ignored, so the result of a failed spawn can be passed as it is.
  if (pid <= 0) return;
  // Sends SIGTERM, then blocks until the program has ended.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::string ProgramOutput(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  int fds[2];
  // With O_CLOEXEC, only the copy on standard output reaches the program, so the read sees end of
  // file once the program closes its output.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  const pid_t pid = Spawn(arguments, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end is what lets read return 0 at the end.
  close(fds[1]);
  std::string output;
  bool timedOut = false;
  if (pid > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    for (;;) {
      // The time left is recomputed each round, so the 10 s bound covers the whole output, not
      // each read.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1) {
        timedOut = true;
        break;
      }
      const ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      output.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fds[0]);
  if (pid <= 0) return {};
  // The program is killed only when time ran out; in either case it is reaped.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Output is discarded unless the program exited normally with status 0.
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

bool HasProgram(const char* name) {
  // Output is non-empty only when `command -v` found the name and the shell exited with 0.
  return !ProgramOutput({"sh", "-c", std::string("command -v ") + name}).empty();
}

bool ManagerRunning() {
  std::smatch match;
  const std::string check = ProgramOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
  // The check window's id is taken from the root property; the manager counts as running only if
  // xwininfo can still describe that window, so an id left behind by a manager that has ended
  // yields false.
  if (!std::regex_search(check, match, std::regex("window id # (0x[0-9a-fA-F]+)"))) return false;
  return !ProgramOutput({"xwininfo", "-id", match[1]}).empty();
}

pid_t StartWindowManager() {
  const pid_t pid = StartProgram({"openbox", "--sm-disable"});
  if (pid <= 0) return -1;
  // openbox names itself on the root early in its start-up but takes new
  // windows only once the rest is through, and that rest waits while other
  // clients keep the server busy: a window mapped meanwhile stays unmapped
  // for seconds. So a probe must come up managed, asked after at a calm pace.
  // Now and then a probe mapped during that start-up is never taken at all
  // (it stays mapped on the root, unframed): it is mapped again then.
  const auto askedCalmly = [](const std::function<bool()>& done, int rounds) {
    // Checks up to `rounds` times, pumping events for 250 ms between checks: 80 rounds are about
    // 20 s, 20 rounds about 5 s.
    for (int round = 0; round < rounds; ++round) {
      if (done()) return true;
      PumpFor(std::chrono::milliseconds(250));
    }
    return false;
  };
  bool ready = askedCalmly(ManagerRunning, 80);
  if (ready) {
    // winId() creates the native window, so its id is known before the probe is first shown.
    QWidget probe(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    probe.setGeometry(0, 0, 16, 16);
    const WId id = probe.winId();
    const auto managed = [id] {
      const std::vector<WId> order = ManagerStackingOrder();
      return std::find(order.begin(), order.end(), id) != order.end();
    };
    ready = false;
    // Up to four show and hide cycles map again a probe that the manager never took.
    for (int attempt = 0; attempt < 4 && !ready; ++attempt) {
      probe.show();
      ready = askedCalmly(managed, 20);
      if (!ready) probe.hide();
    }
  }
  // A manager that never became ready is stopped rather than left running.
  if (!ready) {
    StopProgram(pid);
    return -1;
  }
  return pid;
}

std::optional<QRect> ServerGeometry(WId window) {
  const std::string info = ProgramOutput({"xwininfo", "-id", std::to_string(window)});
  const auto field = [&](const char* name) -> std::optional<int> {
    std::smatch match;
    // Each field is matched by its name followed by a colon and a possibly negative integer; if
    // any of the four is missing, the result is nullopt.
    if (!std::regex_search(info, match, std::regex(std::string(name) + ":\\s*(-?\\d+)"))) return std::nullopt;
    return std::stoi(match[1]);
  };
  const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
  const auto w = field("Width"), h = field("Height");
  if (!x || !y || !w || !h) return std::nullopt;
  return QRect(*x, *y, *w, *h);
}

bool SetScreenSize(int width, int height) {
  // The result of xrandr is not used; success is judged by the root size that xwininfo reports
  // afterwards, and the trailing newline keeps 640 from matching 6400.
  ProgramOutput({"xrandr", "-s", std::to_string(width) + "x" + std::to_string(height)});
  const std::string root = ProgramOutput({"xwininfo", "-root"});
  return root.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
         root.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
}

bool Viewable(WId window) {
  // The X server reports IsViewable only when the window and all its ancestors are mapped.
  return ProgramOutput({"xwininfo", "-id", std::to_string(window)}).find("Map State: IsViewable") != std::string::npos;
}

std::vector<WId> ManagerStackingOrder() {
  const std::string list = ProgramOutput({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<WId> windows;
  const std::regex id("0x[0-9a-fA-F]+");
  // Collects every hex id in the list in the order printed, which the EWMH stacking list gives
  // from bottom to top.
  for (auto it = std::sregex_iterator(list.begin(), list.end(), id); it != std::sregex_iterator(); ++it)
    windows.push_back(static_cast<WId>(std::stoull(it->str(), nullptr, 16)));
  return windows;
}

}  // namespace tqtest
