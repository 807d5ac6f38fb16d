#include "platform/SpawnDetached.h"
#include "platform/SpawnArguments.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

bool StartDetached(const std::vector<std::string>& argv) { return StartDetached(argv, nullptr); }

bool StartDetached(const std::vector<std::string>& argv, std::function<void(int exitCode)> exited) {
  if (argv.empty() || argv.front().empty()) return false;
  std::vector<char*> args = SpawnArguments(argv);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The program gets its own session, so closing ours does not take it down.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // Openers may wait for the program they open; the caller never does.
  std::thread([pid, exited = std::move(exited)] {
    int status = 0;
    pid_t waited = -1;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (exited) exited(waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }).detach();
  return true;
}

}  // namespace platform
