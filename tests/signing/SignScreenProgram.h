#pragma once
// Runs the stand-in sign-screen program with a script for one test and
// reads back the commands it received.
#include <sys/types.h>

#include <string>
#include <vector>

namespace signtest {

class SignScreenProgram {
 public:
  // Starts the program with the script's lines; check Running().
  explicit SignScreenProgram(const std::vector<std::string>& script);
  ~SignScreenProgram();

  bool Running() const { return running_; }
  // The commands received so far, one per entry.
  std::vector<std::string> Commands() const;

 private:
  // Started with fork and exec: a launcher that shares the address space
  // with the child on the way (as Qt's does) confuses ThreadSanitizer.
  pid_t pid_ = -1;
  std::string logPath_;
  bool running_ = false;
};

}  // namespace signtest
