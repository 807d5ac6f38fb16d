#pragma once
// Where a loaded module (a shared library or the program) lies on disk.
#include <string>

namespace platform {

// Full path of the module that holds `address` (a function or object of that
// module); empty when the address belongs to no loaded module.
std::string ModulePathOf(const void* address);

// Full path of the running program.
std::string ProgramPath();

// The folder part of a path, up to and including its last '/'; empty when
// the path has none.
std::string FolderOf(const std::string& path);

}  // namespace platform
