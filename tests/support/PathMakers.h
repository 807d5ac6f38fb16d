#pragma once
// Ways to put something at a path, for tests that replace a file with one
// kind of thing after another (a FIFO, a link to another file).
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tqtest {

// Puts one kind of thing at the path given; false when it cannot.
using PathMaker = std::function<bool(const std::string& at)>;

inline PathMaker MakeFifo() {
  return [](const std::string& at) { return mkfifo(at.c_str(), 0600) == 0; };
}
// A hard link of `file` (on the same file system as the path).
inline PathMaker MakeHardLink(std::string file) {
  return [file](const std::string& at) { return link(file.c_str(), at.c_str()) == 0; };
}
inline PathMaker MakeSymlink(std::string target) {
  return [target](const std::string& at) { return symlink(target.c_str(), at.c_str()) == 0; };
}

}  // namespace tqtest
