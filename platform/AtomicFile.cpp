#include "platform/AtomicFile.h"

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/acl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

// What the file that replaces the target takes in Commit(): the target's
// owner, bits, ACL and attributes, or for a new file what the folder gives
// one.
struct AtomicFile::Kept {
  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  ~Kept() {
    if (acl) acl_free(acl);
  }

  bool replacing = false;  // a file was there: its owner and group carry over
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0600;
  acl_t acl = nullptr;  // an access ACL beyond the bits, when there is one
  std::vector<std::pair<std::string, std::string>> attributes;
};

namespace {

// How many symlinks the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

// A path cut before its last name: the folder part keeps its final slash
// ("" for a bare name, "/" for the root).
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

int OpenFolder(int from, const std::string& folder) {
  return openat(from, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

// Follows the symlinks at the target's last name to the name that is
// replaced: `folder` (to close) is the folder it lies in, `folderPath` a path
// to that folder as far as it could be spelt ("" or ending in '/'), `name`
// its name there. Links to nothing are followed as open(O_CREAT) follows
// them; the folders on the way are the system's to resolve.
bool FollowLinks(const std::string& target, int& folder, std::string& folderPath, std::string& name) {
  PathParts parts = SplitPath(target);
  if (parts.name.empty()) {
    errno = target.empty() ? ENOENT : EISDIR;
    return false;
  }
  int fd = OpenFolder(AT_FDCWD, parts.folder);
  if (fd < 0) return false;
  folderPath = parts.folder;
  name = parts.name;
  for (int links = 0;; ++links) {
    char buffer[PATH_MAX];
    const ssize_t length = readlinkat(fd, name.c_str(), buffer, sizeof buffer);
    if (length < 0) {
      // EINVAL: not a link; ENOENT: nothing there yet.
      if (errno == EINVAL || errno == ENOENT) break;
      CloseKeepingErrno(fd);
      return false;
    }
    int error = 0;
    if (static_cast<size_t>(length) >= sizeof buffer) error = ENAMETOOLONG;
    else if (links == kMaxLinks) error = ELOOP;
    const std::string link(buffer, static_cast<size_t>(length));
    PathParts next = SplitPath(link);
    if (!error && (link.empty() || next.name.empty())) error = link.empty() ? ENOENT : EISDIR;
    if (error) {
      close(fd);
      errno = error;
      return false;
    }
    const bool absolute = link.front() == '/';
    const int nextFd = OpenFolder(absolute ? AT_FDCWD : fd, next.folder);
    if (nextFd < 0) {
      CloseKeepingErrno(fd);
      return false;
    }
    close(fd);
    fd = nextFd;
    folderPath = absolute ? next.folder : folderPath + next.folder;
    name = std::move(next.name);
  }
  folder = fd;
  return true;
}

// The extended attributes to carry over: all the file has but the ACLs
// (which travel as an ACL) and the file capabilities (which any write to
// the file would drop).
bool ReadAttributes(int fd, std::vector<std::pair<std::string, std::string>>& attributes) {
  std::vector<char> names;
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<size_t>(size));
    const ssize_t listed = size ? flistxattr(fd, names.data(), names.size()) : 0;
    if (listed >= 0) {
      names.resize(static_cast<size_t>(listed));
      break;
    }
    if (errno != ERANGE || attempt == 3) return false;
  }
  for (size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.rfind("system.", 0) == 0 || name == "security.capability") continue;
    std::string value;
    for (int attempt = 0;; ++attempt) {
      const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0 && errno == ENODATA) break;  // gone meanwhile
      if (size < 0) return false;
      value.resize(static_cast<size_t>(size));
      const ssize_t read = size ? fgetxattr(fd, name.c_str(), value.data(), value.size()) : 0;
      if (read >= 0) {
        value.resize(static_cast<size_t>(read));
        attributes.emplace_back(name, std::move(value));
        break;
      }
      if (errno != ERANGE || attempt == 3) return false;
    }
  }
  return true;
}

// The file's access ACL when it says more than its permission bits.
bool ReadAcl(int fd, acl_t& acl) {
  acl_t read = acl_get_fd(fd);
  if (!read) return errno == ENOTSUP;
  if (acl_equiv_mode(read, nullptr) == 0) {
    acl_free(read);
    return true;
  }
  acl = read;
  return true;
}

// Names for temporary files: after the target ("<name>.tmp" and six
// letters, the name cut at a character's start to fit the file system's
// limit of 255 bytes) or after a prefix of the caller's.
class TemporaryNames {
 public:
  TemporaryNames(const std::string& target, const std::string& prefix) {
    if (!prefix.empty()) {
      stem_ = prefix;
      return;
    }
    constexpr size_t kNameMax = 255;
    constexpr size_t kSuffix = 10;  // ".tmp" and six letters
    size_t end = target.size();
    if (end + kSuffix > kNameMax) {
      end = kNameMax - kSuffix;
      while (end > 0 && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
    }
    stem_ = target.substr(0, end) + ".tmp";
  }

  bool Next(std::string& name) const {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[6];
    ssize_t got;
    do {
      got = getrandom(random, sizeof random, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof random)) return false;
    name = stem_;
    for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return true;
  }

 private:
  std::string stem_;
};

// Creates a new file exclusively in `folder` with the given bits (which the
// umask or the folder's default ACL narrow, as for any new file).
int CreateUnique(int folder, const TemporaryNames& names, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!names.Next(name)) return -1;
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// What `open(O_CREAT, 0666)` gives a new file in `folder`, from the kernel
// itself: an unnamed file made there and dropped. The umask, the folder's
// default ACL and whatever else the file system applies all count, and
// nothing process-wide is read or changed. A file system without unnamed
// files gets an empty named one for the moment, with those same rights.
bool NewFileRights(int folder, AtomicFile::Kept& kept) {
  std::string probeName;
  int probe = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (probe < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    probe = CreateUnique(folder, TemporaryNames({}, ".tqnew-"), 0666, probeName);
  if (probe < 0) return false;
  struct stat info {};
  bool ok = fstat(probe, &info) == 0 && ReadAcl(probe, kept.acl);
  if (!probeName.empty()) unlinkat(folder, probeName.c_str(), 0);
  CloseKeepingErrno(probe);
  if (!ok) return false;
  kept.replacing = false;
  kept.mode = info.st_mode & 07777;
  return true;
}

// What the file at `name` in `folder` is, for its replacement to keep; for
// a missing one, what a new file gets there. False when the caller may not
// write it or it could not be read.
bool ReadTarget(int folder, const std::string& name, AtomicFile::Kept& kept) {
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && NewFileRights(folder, kept);
  }
  if (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) {
    // A link here was made since the links were followed: they are again.
    errno = S_ISDIR(info.st_mode) ? EISDIR : EAGAIN;
    return false;
  }
  // The rename would replace it whatever its bits: only a writer of it may.
  if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (S_ISREG(info.st_mode)) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && errno == EACCES) fd = openat(folder, name.c_str(), O_WRONLY | kFlags);
    if (fd < 0) return false;
    const bool ok = fstat(fd, &info) == 0 && ReadAcl(fd, kept.acl) && ReadAttributes(fd, kept.attributes);
    CloseKeepingErrno(fd);
    if (!ok) return false;
  }
  kept.replacing = true;
  kept.uid = info.st_uid;
  kept.gid = info.st_gid;
  kept.mode = info.st_mode & 07777;
  return true;
}

bool Tolerated(int error) { return error == EPERM || error == EINVAL || error == EACCES || error == ENOTSUP; }

}  // namespace

AtomicFile::AtomicFile(std::string target, std::string temporaryPrefix)
    : target_(std::move(target)), temporaryPrefix_(std::move(temporaryPrefix)) {}

AtomicFile::~AtomicFile() { Discard(); }

int AtomicFile::Descriptor() const { return file_ ? fileno(file_) : -1; }

bool AtomicFile::Fail(int error) {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  name_.clear();
  temporaryName_.clear();
  temporaryPath_.clear();
  kept_.reset();
  errno = error;
  return false;
}

bool AtomicFile::Open() {
  if (file_) return true;
  auto kept = std::make_unique<Kept>();
  std::string folderPath;
  for (int attempt = 0;; ++attempt) {
    if (!FollowLinks(target_, folder_, folderPath, name_)) return Fail(errno);
    if (ReadTarget(folder_, name_, *kept)) break;
    if (errno != EAGAIN || attempt == 3) return Fail(errno == EAGAIN ? ELOOP : errno);
    close(folder_);
    folder_ = -1;
    kept = std::make_unique<Kept>();
  }
  const int fd = CreateUnique(folder_, TemporaryNames(name_, temporaryPrefix_), 0600, temporaryName_);
  if (fd < 0) return Fail(errno);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    close(fd);
    unlinkat(folder_, temporaryName_.c_str(), 0);
    return Fail(error);
  }
  temporaryPath_ = folderPath + temporaryName_;
  if (temporaryPath_.size() >= PATH_MAX) temporaryPath_ = "/proc/self/fd/" + std::to_string(fd);
  kept_ = std::move(kept);
  failed_ = false;
  return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (!file_) return false;
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

// Owner and group first (a change of owner clears the set-id bits), then the
// ACL, then the bits (which agree with the ACL's mask), then the attributes.
// What the process may not set is left as a new file has it.
bool AtomicFile::GiveWhatTheTargetWas(int fd) {
  const Kept& kept = *kept_;
  if (kept.replacing && fchown(fd, kept.uid, kept.gid) != 0) {
    if (!Tolerated(errno)) return false;
    if (fchown(fd, static_cast<uid_t>(-1), kept.gid) != 0 && !Tolerated(errno)) return false;
  }
  if (kept.acl && acl_set_fd(fd, kept.acl) != 0 && errno != ENOTSUP) return false;
  if (fchmod(fd, kept.mode) != 0) return false;
  for (const auto& [name, value] : kept.attributes) {
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && !Tolerated(errno)) return false;
  }
  return true;
}

bool AtomicFile::Commit(IfNotRenamed ifNotRenamed) {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  // The final owner, bits and ACL go on only now that the data is all
  // there, and before the sync, so that they reach the disk with it.
  const int fd = fileno(file_);
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && GiveWhatTheTargetWas(fd) && fsync(fd) == 0;
  int error = ok ? 0 : (errno ? errno : EIO);
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file_ = nullptr;
  if (ok && renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok && ifNotRenamed == IfNotRenamed::kRemove) unlinkat(folder_, temporaryName_.c_str(), 0);
  Fail(error);
  return ok;
}

void AtomicFile::Discard() {
  if (!file_) return;
  const int error = errno;
  std::fclose(file_);
  file_ = nullptr;
  unlinkat(folder_, temporaryName_.c_str(), 0);
  Fail(error);
}

bool WriteFileAtomically(const std::string& target, const void* data, size_t size) {
  AtomicFile file(target);
  return file.Open() && file.Write(data, size) && file.Commit();
}

}  // namespace platform
