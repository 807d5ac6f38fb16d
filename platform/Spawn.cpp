/*
 * RunProgram makes a close-on-exec pipe and starts the program with standard output on its write
 * end. It then closes its own copy of that end, so Collect sees end of file once the child is done
 * writing. WaitForExit then reaps the child within the same time budget. On a time-out the child
 * is killed and reaped, so no zombie is left behind.
 */
#include "platform/Spawn.h"
#include "platform/SpawnArguments.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

pid_t Start(const std::vector<std::string>& argv, int outputFd) {
  std::vector<char*> args = SpawnArguments(argv);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A descriptor duplicated by dup2 loses close-on-exec, so the child keeps the pipe on fd 1 while
  // the original pipe descriptors close at exec.
  posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Reads until end of file, the limit or the deadline. False on time-out.
bool Collect(int fd, size_t limit, int timeoutMs, std::string& output) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll error other than EINTR ends collection as if at end of file; only the deadline gives
    // false.
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero means every write end is closed, including copies held by the child's own children.
    if (n <= 0) return true;
    // Bytes past the limit are still read and dropped, so the child never blocks on a full pipe.
    if (output.size() < limit) output.append(chunk, std::min(static_cast<size_t>(n), limit - output.size()));
  }
}

// Waits for the child to end until the deadline; false when it is still
// running then. A program may close its output long before it ends.
bool WaitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    // Zero means still running; an error (the child already reaped, say) gives false, and
    // RunProgram then kills it.
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, size_t outputLimit, int timeoutMs) {
  ProgramResult result;
  if (argv.empty() || argv[0].empty()) return result;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const pid_t pid = Start(argv, pipeFds[1]);
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return result;
  }
  result.started = true;
  // Taken before Collect starts, so reading and waiting together stay within timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  const bool finished = Collect(pipeFds[0], outputLimit, timeoutMs, result.output) &&
                        WaitForExit(pid, deadline, status);
  close(pipeFds[0]);
  if (!finished) {
    // Blocks until reaped. The child may already have ended, and then the kill does nothing.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (finished && WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform
