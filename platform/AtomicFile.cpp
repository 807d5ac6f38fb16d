#include "platform/AtomicFile.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/acl.h>
#include <sys/fsuid.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <linux/magic.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"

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

// fs.protected_symlinks, read where it matters: it can be changed at any
// time. Where it cannot be read (no /proc), it is taken as set, as Debian
// sets it.
bool ProtectedSymlinks() {
  const int fd = open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char value = '1';
  const ssize_t got = read(fd, &value, 1);
  close(fd);
  return got != 1 || value != '0';
}

// Whether the kernel would follow the link `name` in `folder` at the end of
// a path: in a sticky folder anyone may write to, only a link of the caller
// (its fsuid) or of the folder's owner is followed, so that a link another
// user planted in /tmp cannot lead a save onto a file of the caller's.
// False with EACCES, as open() fails there.
bool MayFollow(int folder, const std::string& name) {
  struct stat in {}, link {};
  if (fstat(folder, &in) != 0 || fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if ((in.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  // An invalid id changes nothing and gives the thread's file-system uid.
  const uid_t fsuid = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
  if (link.st_uid == fsuid || link.st_uid == in.st_uid || !ProtectedSymlinks()) return true;
  errno = EACCES;
  return false;
}

// Whether `folder` lies on /proc, where a link's text may not name what the
// kernel resolves it to.
bool OnProc(int folder) {
  struct statfs fs {};
  return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Follows the symlinks at the target's last name to the name that is
// replaced: `folder` (to close) is the folder it lies in, `folderPath` a path
// to that folder as far as it could be spelt ("" or ending in '/'), `name`
// its name there. Links to nothing are followed as open(O_CREAT) follows
// them, and links only where the kernel would; the folders on the way are
// the system's to resolve. A link on /proc (/proc/self/fd/N, where
// /dev/stdout leads) is not followed: it leads to what the process has
// open, which its text may name wrongly or not at all (a deleted file).
// `onProc` then tells that the walk stopped at one.
bool FollowLinks(const std::string& target, int& folder, std::string& folderPath, std::string& name,
                 bool& onProc) {
  PathParts parts = SplitPath(target);
  if (parts.name.empty()) {
    errno = target.empty() ? ENOENT : EISDIR;
    return false;
  }
  int fd = OpenFolder(AT_FDCWD, parts.folder);
  if (fd < 0) return false;
  folderPath = parts.folder;
  name = parts.name;
  onProc = false;
  for (int links = 0;; ++links) {
    char buffer[PATH_MAX];
    const ssize_t length = readlinkat(fd, name.c_str(), buffer, sizeof buffer);
    if (length < 0) {
      // EINVAL: not a link; ENOENT: nothing there yet.
      if (errno == EINVAL || errno == ENOENT) break;
      CloseKeepingErrno(fd);
      return false;
    }
    if (OnProc(fd)) {
      onProc = true;
      break;
    }
    int error = 0;
    if (!MayFollow(fd, name)) error = errno;
    else if (static_cast<size_t>(length) >= sizeof buffer) error = ENAMETOOLONG;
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

// What sits at the target, opened for writing as `open(path, O_WRONLY)`
// opens it (the shell's O_TRUNC does nothing to a node, and left out it
// cannot cut a regular file that took a node's place meanwhile). `flags`
// adds O_NOFOLLOW where the links were followed by hand.
enum class AtTarget { kNothing, kFile, kNode, kLink, kFailed };

AtTarget OpenTarget(int folder, const std::string& name, int flags, int& fd, struct stat& info) {
  do {
    // A wait for a FIFO's reader may last: the caller's cancel may act in it.
    std::optional<CancelWindow> window;
    if (!(flags & O_NONBLOCK)) window.emplace();
    fd = openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return AtTarget::kNothing;
    // O_NOFOLLOW met a link: it was made since the links were followed.
    if (errno == ELOOP && (flags & O_NOFOLLOW)) return AtTarget::kLink;
    return AtTarget::kFailed;
  }
  if (fstat(fd, &info) != 0) {
    CloseKeepingErrno(fd);
    fd = -1;
    return AtTarget::kFailed;
  }
  return S_ISREG(info.st_mode) ? AtTarget::kFile : AtTarget::kNode;
}

// The regular file at `name` once more, for a write in place decided only
// in Commit(): opened as `open(path, O_WRONLY)` opens it, a lease waited
// for, but no wait on a FIFO that took its place meanwhile. Anything but a
// regular file there now fails with EEXIST.
bool ReopenFile(int folder, const std::string& name, int& fd) {
  struct stat info {};
  AtTarget at = OpenTarget(folder, name, O_NOFOLLOW | O_NONBLOCK, fd, info);
  // Only a lease makes a non-blocking open of a file fail so.
  if (at == AtTarget::kFailed && errno == EWOULDBLOCK) at = OpenTarget(folder, name, O_NOFOLLOW, fd, info);
  if (at == AtTarget::kFile) return true;
  if (at == AtTarget::kNode || at == AtTarget::kLink) {
    if (fd >= 0) close(fd);
    fd = -1;
    errno = EEXIST;
  }
  return false;
}

// What the kernel finds at `path`, following links as open() follows them,
// also those under /proc that lead to what the process has open (a pipe
// behind /dev/stdout, a file open as fd N, deleted or not). False where it
// finds nothing or may not look; the walk by hand then tells why.
bool KernelFinds(const std::string& path, struct stat& info) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  const bool found = fstat(fd, &info) == 0;
  close(fd);
  return found;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the target where the kernel finds it, as `open(path, O_WRONLY)`
// opens it, in place of what the walk by hand finds. kLink when it is no
// longer what KernelFinds() found (`found`): the target changed meanwhile.
AtTarget OpenWhereTheKernelFinds(const std::string& target, const struct stat& found, int& fd, struct stat& info) {
  const AtTarget at = OpenTarget(AT_FDCWD, target, 0, fd, info);
  if (at == AtTarget::kFailed) return at;
  const bool same = S_ISREG(found.st_mode) ? at == AtTarget::kFile && SameFile(info, found) : at == AtTarget::kNode;
  if (same) return at;
  if (fd >= 0) close(fd);
  fd = -1;
  return AtTarget::kLink;
}

// What the regular file open as `fd` is, for its replacement to keep.
bool ReadTarget(int fd, const struct stat& info, AtomicFile::Kept& kept) {
  if (!ReadAcl(fd, kept.acl) || !ReadAttributes(fd, kept.attributes)) return false;
  kept.replacing = true;
  kept.uid = info.st_uid;
  kept.gid = info.st_gid;
  kept.mode = info.st_mode & 07777;
  return true;
}

bool Tolerated(int error) { return error == EPERM || error == EINVAL || error == EACCES || error == ENOTSUP; }

// Where the content for a FIFO or device waits when the writer needs a file:
// the user's temporary folder, as the node's own folder (/dev) may take no
// file of the caller's.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder && folder[0] == '/' ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

// Writing into a FIFO whose reader has gone raises SIGPIPE, which would end
// the host process: while this lives the calling thread holds the signal,
// the write fails with EPIPE, and a SIGPIPE the write raised is taken back.
class SigpipeHeld {
 public:
  explicit SigpipeHeld(bool hold) {
    if (!hold) return;
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    held_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
  }
  ~SigpipeHeld() {
    if (!held_) return;
    const int error = errno;
    sigset_t pending;
    if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool held_ = false;
  bool wasPending_ = false;
};

// Copies bytes [from, to) of `source` into `target`: at the same place, or,
// for a node, in order.
bool CopyRange(int source, int target, off_t from, off_t to, bool inOrder) {
  constexpr size_t kPiece = 1 << 16;
  const std::unique_ptr<char[]> room(from < to ? new (std::nothrow) char[kPiece] : nullptr);
  if (from < to && !room) {
    errno = ENOMEM;
    return false;
  }
  char* const buffer = room.get();
  for (off_t at = from; at < to;) {
    const size_t want = static_cast<size_t>(std::min<off_t>(to - at, static_cast<off_t>(kPiece)));
    const ssize_t got = pread(source, buffer, want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the temporary file shrank
      return false;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = inOrder ? write(target, buffer + put, static_cast<size_t>(got - put))
                                    : pwrite(target, buffer + put, static_cast<size_t>(got - put), at + put);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        if (wrote == 0) errno = ENOSPC;
        return false;
      }
      put += wrote;
    }
    at += got;
  }
  return true;
}

// A file system that keeps nothing to sync (a FIFO, a character device)
// says so with EINVAL.
bool SyncNode(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

// Writes the whole content of `source` over the regular file `target`,
// keeping its inode. Room for the new content is taken before any old byte
// is overwritten, so that a full disk leaves the old content whole.
bool WriteInPlace(int source, int target) {
  struct stat fresh {}, old {};
  if (fstat(source, &fresh) != 0 || fstat(target, &old) != 0) return false;
  const off_t size = fresh.st_size, oldSize = old.st_size;
  off_t copied = size;  // what is left to copy is [0, copied)
  bool reserved = size == 0 || fallocate(target, 0, 0, size) == 0;
  if (!reserved && (errno == EOPNOTSUPP || errno == ENOSYS)) {
    // No reservations here: the new content past the old end goes first,
    // which takes the room without touching the old content.
    reserved = size <= oldSize || CopyRange(source, target, oldSize, size, false);
    copied = std::min(size, oldSize);
  }
  if (!reserved) {
    // What a reservation or write left past the old end is cut off again.
    const int error = errno;
    struct stat now {};
    if (fstat(target, &now) == 0 && now.st_size != oldSize && ftruncate(target, oldSize) != 0) {
      // The old content is whole all the same.
    }
    errno = error;
    return false;
  }
  if (!CopyRange(source, target, 0, copied, false)) return false;
  if (oldSize > size && ftruncate(target, size) != 0) return false;
  return fsync(target) == 0;
}

}  // namespace

AtomicFile::AtomicFile(std::string target, std::string temporaryPrefix, Writes writes)
    : target_(std::move(target)), temporaryPrefix_(std::move(temporaryPrefix)), writes_(writes) {}

AtomicFile::~AtomicFile() { Discard(); }

int AtomicFile::Descriptor() const { return file_ ? fileno(file_) : -1; }

bool AtomicFile::Fail(int error) {
  if (temporaryFolder_ >= 0 && temporaryFolder_ != folder_) close(temporaryFolder_);
  temporaryFolder_ = -1;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  CloseExisting();
  node_ = fifo_ = inPlace_ = false;
  name_.clear();
  temporaryName_.clear();
  temporaryPath_.clear();
  kept_.reset();
  errno = error;
  return false;
}

void AtomicFile::RemoveTemporary() {
  if (temporaryFolder_ >= 0 && !temporaryName_.empty()) unlinkat(temporaryFolder_, temporaryName_.c_str(), 0);
}

bool AtomicFile::Open() {
  if (file_) return true;
  auto kept = std::make_unique<Kept>();
  std::string folderPath;
  // Another round each time the target changed under the walk.
  for (int attempt = 0;; ++attempt) {
    if (attempt == 4) return Fail(ELOOP);
    struct stat found {}, info {};
    // A FIFO, pipe, device or socket is opened where the kernel finds it,
    // also where only a link under /proc leads to it (a pipe behind
    // /dev/stdout).
    const bool kernelsToOpen = KernelFinds(target_, found) && !S_ISREG(found.st_mode) && !S_ISDIR(found.st_mode);
    if (!kernelsToOpen) {
      bool onProc = false;
      if (!FollowLinks(target_, folder_, folderPath, name_, onProc)) return Fail(errno);
      if (!onProc) {
        const AtTarget at = OpenTarget(folder_, name_, O_NOFOLLOW, existing_, info);
        if (at == AtTarget::kFailed) return Fail(errno);
        if (at == AtTarget::kNothing && !NewFileRights(folder_, *kept)) return Fail(errno);
        if (at == AtTarget::kFile && !ReadTarget(existing_, info, *kept)) return Fail(errno);
        if (at == AtTarget::kNode) SetNode(info);
        if (at != AtTarget::kLink) break;
        close(folder_);
        folder_ = -1;
        continue;
      }
      // A file the process has open (/dev/stdout, /proc/self/fd/N), with
      // its name or deleted: written in place, as the shell writes into
      // it, so that the process's descriptor keeps pointing at the file
      // that holds what was saved.
      close(folder_);
      folder_ = -1;
    }
    const AtTarget at = OpenWhereTheKernelFinds(target_, found, existing_, info);
    if (at == AtTarget::kFailed) return Fail(errno);
    if (at == AtTarget::kLink) continue;
    if (at == AtTarget::kNode) SetNode(info);
    inPlace_ = !node_;
    name_ = SplitPath(target_).name;
    break;
  }
  if (node_ && writes_ == Writes::kInOrder) {
    // Straight into the node, as the shell writes into it.
    file_ = fdopen(existing_, "wb");
    if (!file_) return Fail(errno);
    existing_ = -1;
  } else if (node_ || inPlace_) {
    if (!OpenTemporaryElsewhere()) return Fail(errno);
  } else if (OpenTemporary(folder_, folderPath)) {
    temporaryFolder_ = folder_;
    kept_ = std::move(kept);
    // Not held open until the rename: its closing would tell watchers of
    // a write to the name after the new file took it.
    CloseExisting();
  } else if (existing_ >= 0 && (errno == EACCES || errno == EPERM)) {
    // A file of the caller's in a folder it may not write: written in
    // place, as the shell writes it.
    inPlace_ = true;
    if (!OpenTemporaryElsewhere()) return Fail(errno);
  } else {
    return Fail(errno);
  }
  failed_ = false;
  return true;
}

void AtomicFile::SetNode(const struct stat& info) {
  node_ = true;
  fifo_ = S_ISFIFO(info.st_mode);
}

void AtomicFile::CloseExisting() {
  if (existing_ >= 0) close(existing_);
  existing_ = -1;
}

// The user's temporary folder, for content that is copied into what is at
// the target rather than renamed over it.
bool AtomicFile::OpenTemporaryElsewhere() {
  const std::string folder = TemporaryFolder();
  temporaryFolder_ = OpenFolder(AT_FDCWD, folder);
  return temporaryFolder_ >= 0 && OpenTemporary(temporaryFolder_, folder);
}

bool AtomicFile::OpenTemporary(int folder, const std::string& folderPath) {
  const int fd = CreateUnique(folder, TemporaryNames(name_, temporaryPrefix_), 0600, temporaryName_);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    close(fd);
    unlinkat(folder, temporaryName_.c_str(), 0);
    errno = error;
    return false;
  }
  temporaryPath_ = folderPath + temporaryName_;
  if (temporaryPath_.size() >= PATH_MAX) temporaryPath_ = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (!file_) return false;
  const SigpipeHeld held(fifo_);
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

// Owner and group first (a change of owner clears the set-id bits), then the
// ACL, then the bits (which agree with the ACL's mask), then the attributes.
// kNotTheOwner when the owner and group cannot be given: the file is then
// written in place. Other attributes the process may not set are left as a
// new file has them.
AtomicFile::Given AtomicFile::GiveWhatTheTargetWas(int fd) {
  const Kept& kept = *kept_;
  if (kept.replacing) {
    struct stat own {};
    if (fstat(fd, &own) != 0) return Given::kFailed;
    if ((own.st_uid != kept.uid || own.st_gid != kept.gid) && fchown(fd, kept.uid, kept.gid) != 0)
      return errno == EPERM || errno == EINVAL ? Given::kNotTheOwner : Given::kFailed;
  }
  if (kept.acl && acl_set_fd(fd, kept.acl) != 0 && errno != ENOTSUP) return Given::kFailed;
  if (fchmod(fd, kept.mode) != 0) return Given::kFailed;
  for (const auto& [name, value] : kept.attributes) {
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && !Tolerated(errno)) return Given::kFailed;
  }
  return Given::kAll;
}

bool AtomicFile::Commit(IfNotRenamed ifNotRenamed) {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  const int fd = fileno(file_);
  const SigpipeHeld held(fifo_);
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  int error = ok ? 0 : (errno ? errno : EIO);
  bool renamed = false;
  if (ok && node_) {
    // Into the node: straight, or the temporary file copied in.
    ok = (existing_ < 0 || CopyRange(fd, existing_, 0, lseek(fd, 0, SEEK_END), true)) &&
         SyncNode(existing_ >= 0 ? existing_ : fd);
  } else if (ok && inPlace_) {
    ok = WriteInPlace(fd, existing_);
  } else if (ok) {
    // The final owner, bits and ACL go on only now that the data is all
    // there, and before the sync, so that they reach the disk with it.
    const Given given = GiveWhatTheTargetWas(fd);
    if (given == Given::kNotTheOwner) {
      ok = ReopenFile(folder_, name_, existing_) && WriteInPlace(fd, existing_);
    } else {
      ok = given == Given::kAll && fsync(fd) == 0;
      renamed = ok;
    }
  }
  if (!ok && !error) error = errno ? errno : EIO;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    renamed = false;
    error = errno;
  }
  file_ = nullptr;
  if (renamed && renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
    ok = renamed = false;
    error = errno;
  }
  // What was renamed is gone from its temporary name; what was copied in is
  // dropped; what failed goes unless it is to be kept.
  if (!renamed && (ok || ifNotRenamed == IfNotRenamed::kRemove)) RemoveTemporary();
  Fail(error);
  return ok;
}

void AtomicFile::Discard() {
  if (!file_) return;
  const int error = errno;
  const SigpipeHeld held(fifo_);
  // What a writer straight into a node left in the buffer is not sent.
  if (node_ && temporaryFolder_ < 0) __fpurge(file_);
  std::fclose(file_);
  file_ = nullptr;
  RemoveTemporary();
  Fail(error);
}

bool WriteFileAtomically(const std::string& target, const void* data, size_t size) {
  AtomicFile file(target);
  return file.Open() && file.Write(data, size) && file.Commit();
}

}  // namespace platform
