#include "ChildProcess.h"

#include <cerrno>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

#include "support/TestEnv.h"

extern char** environ;

namespace platformtest {

pid_t StartHelper(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = tqtest::BinDir() + "/" + name;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace platformtest
