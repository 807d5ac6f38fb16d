#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

namespace {

// The permission bits the new file gets: those of the file it replaces, or
// the usual ones for a new document. False when the caller may not write
// the existing file: the rename would replace it all the same.
bool ModeForReplacement(const std::string& target, mode_t& mode) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0) {
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    mode = existing.st_mode & 07777;
    return true;
  }
  const mode_t mask = umask(0);
  umask(mask);
  mode = 0666 & ~mask;
  return true;
}

}  // namespace

bool AtomicFile::Open() {
  if (file_) return true;
  mode_t mode = 0;
  if (!ModeForReplacement(target_, mode)) return false;
  std::string pattern = target_ + ".tmpXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // mkstemp creates 0600.
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(pattern.c_str());
    return false;
  }
  temporary_ = pattern;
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
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && fsync(fileno(file_)) == 0;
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

bool ModeForTarget(const std::string& target, mode_t& mode) { return ModeForReplacement(target, mode); }

bool WriteFileAtomically(const std::string& target, const void* data, size_t size) {
  AtomicFile file(target);
  return file.Open() && file.Write(data, size) && file.Commit();
}

}  // namespace platform
