#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/KnownFolders.h"

namespace platform {
namespace {

// Makes the folder, and every missing folder above it, with mode 0700: a
// Trash tells what the user deleted, and those names are theirs alone.
// Folders already there keep their modes. The folder itself must not be a
// link (a folder above it may be). False with errno the reason the folder
// could not be made (EROFS on a read-only disk), or ENOTDIR when something
// else sits there.
bool MakeFolder(const std::string& path, bool followLink = false) {
  struct stat info;
  const auto look = [&] { return followLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info); };
  if (look() != 0) {
    if (errno != ENOENT) return false;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (parent != path && !MakeFolder(parent, true)) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (look() != 0) return false;
  }
  if (S_ISDIR(info.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

// Path in the .trashinfo record: absolute, each byte outside the unreserved
// set of URIs (and '/') percent-encoded.
std::string EncodeTrashPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::error_code error;
  return std::filesystem::absolute(path, error).string();
}

// Writes the record and closes `fd`; false with errno the reason. A short
// write is a disk that took no more.
bool WriteRecord(int fd, const std::string& record) {
  const ssize_t written = ::write(fd, record.data(), record.size());
  if (written != static_cast<ssize_t>(record.size())) {
    const int error = written < 0 ? errno : ENOSPC;
    ::close(fd);
    errno = error;
    return false;
  }
  return ::close(fd) == 0;
}

// Claims a name in info/ by creating its record exclusively, so that two
// removals of files with one name never share an entry; then moves the
// entry into files/ under that name. `originalPath` is what the record says
// (relative to the top folder for a top-folder trash).
bool MoveInto(const std::string& trash, const std::string& path, const std::string& originalPath) {
  if (!MakeFolder(trash + "/files") || !MakeFolder(trash + "/info")) return false;
  const std::string base = std::filesystem::path(path).filename().string();
  const std::string record = "[Trash Info]\nPath=" + EncodeTrashPath(originalPath) +
                             "\nDeletionDate=" + DeletionDate() + "\n";
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
    const std::string info = trash + "/info/" + name + ".trashinfo";
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (WriteRecord(fd, record) && ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (trash + "/files/" + name).c_str(),
                                               RENAME_NOREPLACE) == 0)
      return true;
    const int error = errno;
    ::unlink(info.c_str());
    errno = error;
    if (error != EEXIST) return false;  // another entry sits in files/ under this name: try the next
  }
  errno = EEXIST;
  return false;
}

// `path` with every link in its folder resolved, its last name kept as it
// is (an entry that is a link is trashed as the link). False with errno the
// reason when the folder cannot be resolved.
bool ResolveFolder(const std::string& path, std::string* real) {
  const std::filesystem::path given(path);
  char* folder = ::realpath(given.parent_path().c_str(), nullptr);
  if (!folder) return false;
  const std::string resolved = folder;
  std::free(folder);
  *real = (resolved == "/" ? std::string() : resolved) + "/" + given.filename().string();
  return true;
}

// Which mount an entry is on. A folder bound elsewhere (mount --bind) is
// another mount of the same device: a rename between the two fails with
// EXDEV, so the mount, not the device, decides which Trash can take a file.
// The device alone where the kernel does not tell the mount.
struct Mount {
  dev_t device = 0;
  uint64_t id = 0;
  bool idKnown = false;
};

// False with errno the reason `path` could not be looked at. `follow`: what
// a link at the path points to, else the link itself.
bool MountOf(const std::string& path, bool follow, Mount* mount) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0) return false;
  mount->device = makedev(info.stx_dev_major, info.stx_dev_minor);
  mount->idKnown = (info.stx_mask & STATX_MNT_ID) != 0;
  mount->id = info.stx_mnt_id;
  return true;
}

bool SameMount(const Mount& a, const Mount& b) {
  return a.idKnown && b.idKnown ? a.id == b.id : a.device == b.device;
}

// The mount point holding `path`: the highest folder on the same mount.
std::string TopFolder(const std::string& path, const Mount& mount) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (;;) {
    const std::filesystem::path up = folder.parent_path();
    Mount above;
    if (up == folder || !MountOf(up, true, &above) || !SameMount(above, mount)) return folder.string();
    folder = up;
  }
}

}  // namespace

std::string HomeTrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string dataHome = data && data[0] == '/' ? std::string(data) : HomeFolder() + "/.local/share";
  return dataHome + "/Trash";
}

bool MoveToTrash(const std::string& given) {
  const std::string path = AbsolutePath(given);
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string real;
  if (!ResolveFolder(path, &real)) return false;
  Mount entry;
  if (!MountOf(real, false, &entry)) return false;
  const std::string home = HomeTrashFolder();
  MakeFolder(home);
  Mount homeMount;
  if (MountOf(home, true, &homeMount) && SameMount(homeMount, entry)) return MoveInto(home, real, path);
  // Another mount (another disk, or a folder bound elsewhere): its own
  // per-user trash under its top folder, found from the real folder (a
  // folder that is a link onto another disk leads to that disk's top
  // folder), and the record's path relative to that top folder. Where that
  // trash cannot be made (a read-only mount), its reason is the one told.
  const std::string top = TopFolder(real, entry);
  const std::string trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
  if (!MakeFolder(trash)) return false;
  const std::string relative = real.substr(top == "/" ? 1 : top.size() + 1);
  return MoveInto(trash, real, relative);
}

}  // namespace platform
