#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

namespace {

// The existing target's permission bits, for the new file to carry over.
// False when the caller may not write it: the rename would replace it all
// the same. A missing target leaves `mode` unset.
bool ExistingMode(const std::string& target, std::optional<mode_t>& mode) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) != 0) return true;
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  mode = existing.st_mode & 07777;
  return true;
}

constexpr size_t kTemporarySuffix = 10;  // ".tmp" and six letters

// The target's path with its file name cut, at a character's start, so that
// the name and the temporary suffix fit the file system's limit: a target
// whose name is near that limit is still saved.
std::string TemporaryStem(const std::string& target) {
  const size_t slash = target.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  constexpr size_t kNameMax = 255;
  size_t end = target.size();
  if (end - nameStart + kTemporarySuffix <= kNameMax) return target;
  end = nameStart + kNameMax - kTemporarySuffix;
  while (end > nameStart && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
  return target.substr(0, end);
}

// Creates "<target>.tmpXXXXXX" exclusively, read-write, readable and
// writable by its owner alone: another user watching the folder gets the
// name the moment it exists, and must find nothing to open until the file
// is whole and has the bits it is meant to have.
int CreateTemporary(const std::string& target, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string stem = TemporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      if (errno == EINTR) continue;
      return -1;
    }
    name = stem + ".tmp";
    for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The process umask, read without setting it (umask() can only be read by
// changing it, which would race with files other threads create).
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned mask = 0;
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        std::fclose(status);
        return static_cast<mode_t>(mask & 0777);
      }
    }
    std::fclose(status);
  }
  return 022;
}

}  // namespace

bool AtomicFile::Open() {
  if (file_) return true;
  if (!ModeForTarget(target_, mode_)) return false;
  std::string name;
  const int fd = CreateTemporary(target_, name);
  if (fd < 0) return false;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    close(fd);
    unlink(name.c_str());
    errno = error;
    return false;
  }
  temporary_ = name;
  failed_ = false;
  return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (!file_) return false;
  if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool AtomicFile::Commit() {
  if (!file_) return false;
  // The final bits go on only now that the data is all there, and before
  // the sync, so that they reach the disk with it.
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && fchmod(fileno(file_), mode_) == 0 &&
            fsync(fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  temporary_.clear();
  return ok;
}

void AtomicFile::Discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temporary_.c_str());
  temporary_.clear();
}

bool ModeForTarget(const std::string& target, mode_t& mode) {
  std::optional<mode_t> existingMode;
  if (!ExistingMode(target, existingMode)) return false;
  mode = existingMode ? *existingMode : (0666 & ~CurrentUmask());
  return true;
}

bool WriteFileAtomically(const std::string& target, const void* data, size_t size) {
  AtomicFile file(target);
  return file.Open() && file.Write(data, size) && file.Commit();
}

}  // namespace platform
