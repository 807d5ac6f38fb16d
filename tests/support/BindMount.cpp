/*
 * Binds the source folder, made first when missing, onto the fresh test folder that TestMount
 * provides; making it read-only remounts that same bind.
 */
#include "support/BindMount.h"

#include <filesystem>
#include <sys/mount.h>
#include <system_error>

namespace tqtest {

BindMount::BindMount(const std::string& source) : TestMount("bind-mount") {
  std::error_code made;
  std::filesystem::create_directories(source, made);
  if (made)
    Refuse("folders: " + made.message());
  else if (folderMade())
    Mount(source.c_str(), nullptr, MS_BIND, nullptr, "mount --bind");
}

bool BindMount::MakeReadOnly() { return Remount(MS_BIND | MS_RDONLY, "remount,ro,bind"); }

}  // namespace tqtest
