#pragma once
// Running a helper program with an argument list: never through a shell, so
// no text handed to it is ever interpreted as a command.
#include <string>
#include <vector>

namespace platform {

struct ProgramResult {
  bool started = false;   // the program could be run at all
  bool exited = false;    // it ended on its own (not killed, not timed out)
  int exitCode = -1;
  std::string output;     // its standard output, at most the limit asked for
};

// Runs argv[0] (looked up in PATH) with the arguments, standard input from
// /dev/null and standard error discarded, and collects standard output up to
// `outputLimit` bytes. A program still running after `timeoutMs` is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv, size_t outputLimit, int timeoutMs);

}  // namespace platform
