/*
 * Writes a test's script lines to a numbered file, then forks and execs the fake sign-screen
 * binary with the script and log paths, its stdout sent into a pipe. The constructor waits up to
 * ten seconds for the child to print "ready" and stores whether it did. The destructor kills and
 * reaps the child, and Commands rereads the log file line by line.
 */
#include "tests/signing/SignScreenProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "support/TestEnv.h"

namespace signtest {

SignScreenProgram::SignScreenProgram(const std::vector<std::string>& script) {
  // Gives each instance in the process its own script and log names: signscreen1, signscreen2 and
  // so on.
  static std::atomic<int> counter{0};
  const std::string base = tqtest::TestDir() + "/signscreen" + std::to_string(++counter);
  const std::string scriptPath = base + ".script";
  const std::string program = tqtest::BinDir() + "/tq_fake_sign_screen";
  logPath_ = base + ".log";
  std::ofstream file(scriptPath);
  for (const std::string& line : script) file << line << '\n';
  file.close();

  int output[2];
  if (pipe(output) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execl(program.c_str(), program.c_str(), scriptPath.c_str(), logPath_.c_str(), static_cast<char*>(nullptr));
    // If exec fails, the child ends here with 127 without running the parent's destructors or
    // atexit handlers.
    _exit(127);
  }
  close(output[1]);
  // It says "ready" once its endpoint takes commands.
  char text[16] = {};
  pollfd ready{output[0], POLLIN, 0};
  // At most 15 bytes are read, so the zeroed buffer stays terminated; a failed fork leaves pid_ at
  // -1 and Running false.
  running_ = pid_ > 0 && poll(&ready, 1, 10000) == 1 && read(output[0], text, sizeof text - 1) > 0 &&
             std::strncmp(text, "ready", 5) == 0;
  close(output[0]);
}

SignScreenProgram::~SignScreenProgram() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> SignScreenProgram::Commands() const {
  std::vector<std::string> commands;
  std::ifstream file(logPath_);
  std::string line;
  while (std::getline(file, line)) commands.push_back(line);
  return commands;
}

}  // namespace signtest
