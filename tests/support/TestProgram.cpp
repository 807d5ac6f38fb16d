/*
 * Starts a child with posix_spawnp, its stdin from /dev/null and, for kPipe, its stdout sent to a
 * pipe that this object reads. ReadLine keeps whatever follows the first newline in buffered_ for
 * later calls. Ended reaps the child without blocking. Once Ended has reaped it, the destructor
 * only closes the pipe; otherwise it kills and reaps the child so no zombie is left behind.
 */
#include "support/TestProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// The POSIX process environment, handed to the child as it is.
extern char** environ;

namespace tqtest {

TestProgram::TestProgram(const std::vector<std::string>& argv, Output output) {
  // With no program name pid_ stays -1, so Started() is false and the destructor does nothing.
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child; only the copy that dup2 puts on fd 1 survives
  // the exec.
  if (output == Output::kPipe && pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output == Output::kPipe) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  if (output == Output::kPipe) {
    // The parent must drop its write end, or read would never see end of file after the child
    // exits. If the spawn failed, the read end still gets stored and then reads as end of file at
    // once.
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
}

TestProgram::~TestProgram() {
  if (output_ >= 0) close(output_);
  if (pid_ <= 0 || Ended()) return;
  kill(pid_, SIGKILL);
  // Retries waitpid after a signal interrupts it, so the killed child is always reaped.
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
}

std::string TestProgram::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Lines already buffered are returned before any wait, so two lines from one read come back
    // from two calls without polling again.
    const size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    // The wait left is worked out again on each pass, so interrupted polls and partial reads never
    // stretch the total past `timeout`.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (output_ < 0 || left <= 0) return {};
    pollfd p{output_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error ends the call with an empty string; any partial line stays in
    // buffered_.
    if (got <= 0) return {};
    buffered_.append(chunk, static_cast<size_t>(got));
  }
}

bool TestProgram::Ended() {
  // The result is cached: once the child has been reaped, calling waitpid again would fail and the
  // stored status would be lost.
  if (ended_ || pid_ <= 0) return ended_;
  ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return ended_;
}

}  // namespace tqtest
