#pragma once
// Replacing a file without ever leaving a half-written one in its place: the
// data goes to a temporary file in the same folder (created exclusively),
// which is renamed over the target only once everything was written and
// flushed. Dropping the writer without Commit() removes the temporary file.
// An existing target is replaced only when the caller may write it, and its
// permission bits carry over to the new file; a new file gets what the umask
// leaves of 0666. The temporary file is the owner's alone (0600) while it is
// written and gets those bits only in Commit(), just before the rename:
// another user who sees the name appear in the folder finds nothing to open
// that the finished file would not let them open. The process umask is never
// touched, so files other threads create meanwhile are not affected.
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace platform {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when the temporary file could not be created (folder missing,
  // no permission) or the existing target may not be written.
  bool Open();
  // The temporary file, for libraries that write through a FILE*.
  FILE* Stream() { return file_; }
  // Its name, for writers that open the file themselves ("" before Open()).
  // What they write is flushed and synced by Commit() all the same: the
  // sync is on the file, not on one descriptor. Such a writer must open the
  // existing file, not replace it with one of its own.
  const std::string& TemporaryPath() const { return temporary_; }
  bool Write(const void* data, size_t size);
  // Flushes, syncs and renames over the target. False on any failure, in
  // which case the target is untouched and the temporary file removed.
  bool Commit();
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
  FILE* file_ = nullptr;
  mode_t mode_ = 0600;  // the bits the file takes in Commit()
  bool failed_ = false;
};

// Writes a whole buffer through AtomicFile.
bool WriteFileAtomically(const std::string& target, const void* data, size_t size);

// The same rules for writers that make their own temporary file (a library
// that writes by path): the permission bits a new file at `target` gets,
// which Commit() gives the temporary file just before the rename; until then
// such a writer keeps its file at 0600 too. False when an existing target may
// not be written by the caller, which Open() refuses.
bool ModeForTarget(const std::string& target, mode_t& mode);

}  // namespace platform
