/*
 * Starts a peer program as /usr/bin/python3 running a script from the test binary folder, with its
 * standard output on a pipe, and waits up to 20 s for its first line. A first line starting "PORT
 * " sets the port; otherwise the port stays 0. Freeze stops the program with SIGSTOP, and the
 * destructor kills and reaps it.
 */
#include "PeerProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestEnv.h"

extern char** environ;

namespace nettest {

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = {"/usr/bin/python3", tqtest::BinDir() + "/" + script};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // When the spawn fails, pid_ is -1, so the read loop is skipped, Port() stays 0 and the
  // destructor does nothing.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed so that read returns 0 once the child exits, which ends the
  // wait early.
  close(out[1]);
  // The first line, read byte by byte so nothing after it is taken.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{out[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char c;
    if (read(out[0], &c, 1) != 1) break;
    if (c == '\n') {
      if (line.rfind("PORT ", 0) == 0) port_ = std::stoi(line.substr(5));
      break;
    }
    line += c;
  }
  close(out[0]);
}

void PeerProcess::Freeze() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

PeerProcess::~PeerProcess() {
  if (pid_ <= 0) return;
  // SIGKILL also ends a process stopped by Freeze, and waitpid reaps it so no zombie remains.
  kill(pid_, SIGKILL);
  int status;
  waitpid(pid_, &status, 0);
}

}  // namespace nettest
