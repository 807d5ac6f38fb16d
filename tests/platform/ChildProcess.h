#pragma once
// Starting the platform helper process and waiting for it.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platformtest {

// Starts tq_platform_child with the arguments; -1 when it cannot start.
pid_t StartChild(const std::vector<std::string>& arguments);

// Waits for the child; its wait status.
int WaitChild(pid_t pid);

// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);

}  // namespace platformtest
