#pragma once
// The argument list posix_spawn takes, pointing into `argv` (which must
// outlive it), ended by a null pointer.
#include <string>
#include <vector>

namespace platform {

inline std::vector<char*> SpawnArguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace platform
