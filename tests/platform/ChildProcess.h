#pragma once
// Starting the tests' helper processes (programs in the bin folder) and
// waiting for them; shared by the platform and SDK tests.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platformtest {

// Starts `program` (a path, or a name looked up in PATH) with the arguments
// and "NAME=value" entries added to (or replacing those of) this process's
// environment; -1 when it cannot start.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment);

// Starts bin/<program> with the arguments; -1 when it cannot start.
pid_t StartHelper(const std::string& program, const std::vector<std::string>& arguments);
// The same with "NAME=value" entries added to (or replacing those of) this
// process's environment.
pid_t StartHelper(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);

// Environment entries ("NAME=value") for a child that should meet its
// fatal signals the way a program built without sanitizers does: the
// address sanitizer's own handlers for them are switched off (it keeps its
// other settings). Harmless where it is not built in.
std::vector<std::string> FatalSignalsUnhandledBySanitizers();

// Starts tq_platform_child.
inline pid_t StartChild(const std::vector<std::string>& arguments) {
  return StartHelper("tq_platform_child", arguments);
}

// Waits for the child; its wait status.
int WaitChild(pid_t pid);
// Waits up to `seconds` for the child and gives its wait status in `status`;
// kills it and returns false when it is still running.
bool ExitsWithin(pid_t pid, int seconds, int& status);

// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);

}  // namespace platformtest
