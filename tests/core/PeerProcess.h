#pragma once
// A test peer program (a server written in Python) started for one test:
// it listens on a free loopback port, announces it on its first output line
// ("PORT <n>"), and is killed when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace nettest {

class PeerProcess {
 public:
  // Runs /usr/bin/python3 bin/<script> arguments...; Port() is 0 when it
  // did not come up within a few seconds.
  PeerProcess(const std::string& script, const std::vector<std::string>& arguments);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int Port() const { return port_; }
  // Stops the program where it is (SIGSTOP): it still takes connections,
  // through the kernel, but answers nothing until killed.
  void Freeze();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace nettest
