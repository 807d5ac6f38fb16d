/*
 * Starts test helper programs with posix_spawnp, merging the caller's "NAME=value" entries into
 * this process's environment, and reaps them with waitpid. StartHelper turns a helper name into a
 * path under the test bin folder and passes it to StartProgram. FatalSignalsUnhandledBySanitizers
 * builds entries meant to be passed as that environment argument. WaitChild retries waits cut
 * short by a signal. ExitsWithin polls the child, and kills and reaps one that outlives its limit.
 * ReadFile returns a file's whole contents.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestEnv.h"

extern char** environ;

namespace platformtest {

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
  // argv[0] is the program string itself. The const_casts only satisfy posix_spawnp's char*
  // const[] parameter, and the pointers stay valid because the strings outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view current(*entry);
    // An inherited entry is dropped when any added entry has the same name, meaning the text
    // before the first '='. The child therefore sees one value per name: an inherited
    // "ASAN_OPTIONS=a" gives way to an added "ASAN_OPTIONS=a:handle_segv=0". An entry without '='
    // compares whole.
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& added) {
      const size_t equals = added.find('=');
      return current.substr(0, current.find('=')) == std::string_view(added).substr(0, equals);
    });
    if (!replaced) envp.push_back(*entry);
  }
  // Added entries come after the inherited ones that survive.
  for (const std::string& added : environment) envp.push_back(const_cast<char*>(added.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns an error number rather than setting errno, so any nonzero result maps to
  // -1.
  return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

pid_t StartHelper(const std::string& name, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
  return StartProgram(tqtest::BinDir() + "/" + name, arguments, environment);
}

std::vector<std::string> FatalSignalsUnhandledBySanitizers() {
  // Both sanitizers take these signals first; the child must meet them at
  // their default action, as a process without a sanitizer does.
  std::vector<std::string> environment;
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* current = std::getenv(name);
    std::string options = std::string(name) + "=";
    // A nonempty existing value is kept in front. For example, "detect_leaks=0" becomes
    // "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:...".
    if (current && *current) options += std::string(current) + ":";
    options += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    environment.push_back(options);
  }
  return environment;
}

pid_t StartHelper(const std::string& name, const std::vector<std::string>& arguments) {
  return StartHelper(name, arguments, {});
}

int WaitChild(pid_t pid) {
  int status = 0;
  // Only EINTR is retried. Any other failure ends the loop with status still 0.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool ExitsWithin(pid_t pid, int seconds, int& status) {
  // This makes seconds*100 polls 10 ms apart, so 30 seconds gives 3000 polls. waitpid with WNOHANG
  // returns 0 while the child still runs.
  for (int waited = 0; waited < seconds * 100; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(10000);
  }
  // The child is reaped after the kill so it does not linger as a zombie. `status` is not updated
  // here.
  kill(pid, SIGKILL);
  WaitChild(pid);
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that fails to open leaves the stream empty, so the result is "".
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace platformtest
