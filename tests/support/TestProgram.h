#pragma once
// An outside program a test keeps running while it goes on (a bus daemon, a
// second start of the application): started with posix_spawn from an
// argument list, never through a shell and never with a launcher that shares
// this process's memory on the way, which would hide this process's locks
// from ThreadSanitizer. Killed and waited for when it goes out of scope.
// Programs that simply run to their end use platform::RunProgram.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tqtest {

class TestProgram {
 public:
  enum class Output { kInherit, kPipe };

  // Starts argv[0] (a path, or a name looked up in PATH) with this process's
  // environment and standard input from /dev/null; check Started().
  explicit TestProgram(const std::vector<std::string>& argv, Output output = Output::kInherit);
  ~TestProgram();
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // The next line of its standard output (Output::kPipe), without the line
  // end; empty when none came within `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout);
  // Whether it has ended, without waiting; its wait status is then in Status().
  bool Ended();
  int Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string buffered_;
};

}  // namespace tqtest
