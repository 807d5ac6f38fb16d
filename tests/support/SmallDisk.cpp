/*
 * Mounts a tmpfs capped at a given size on the test mount's folder, and can remount it read-only.
 */
#include "support/SmallDisk.h"

#include <string>
#include <sys/mount.h>

namespace tqtest {

SmallDisk::SmallDisk(std::size_t bytes) : TestMount("small-disk") {
  if (!folderMade()) return;
  // With mode=0700 only the owner can reach the mount's root.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  Mount("tmpfs", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str(), "mount");
}

bool SmallDisk::MakeReadOnly() { return Remount(MS_RDONLY | MS_NOSUID | MS_NODEV, "remount read-only"); }

}  // namespace tqtest
