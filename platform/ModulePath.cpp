#include "platform/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  const std::string name = info.dli_fname;
  if (!name.empty() && name[0] == '/') return name;
  // The program itself, or a library opened by a relative path: resolve it
  // against the current folder, the way the loader found it.
  char resolved[PATH_MAX];
  if (!name.empty() && name.find('/') != std::string::npos && realpath(name.c_str(), resolved)) return resolved;
  return ProgramPath();
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
