#pragma once
// Replacing a file without ever leaving a half-written one in its place: the
// data goes to a temporary file in the same folder (created exclusively),
// which is renamed over the target only once everything was written and
// flushed. Dropping the writer without Commit() removes the temporary file.
// Every file the SDK and the program replace goes through here.
//
// A replaced file keeps what it was:
// - A symlink at the target stays a link: the file it names (following a
//   chain of links, relative ones from the folder of the link) is the one
//   replaced, and the temporary file lies in that file's folder. A chain
//   that loops (or is longer than the system's 40 links) fails with ELOOP.
//   A link to nothing is followed too: the new file appears where it points,
//   as `open(O_CREAT)` would make it.
// - Owner and group carry over where the process may set them (root; for
//   others the group when they belong to it), then the permission bits, the
//   access ACL (named entries and mask) and the extended attributes the
//   process may set (file capabilities are dropped, as any write drops them).
// - A hard link is broken: the target's name gets the new file, and the
//   other names of the old file keep the old content.
// An existing target is replaced only when the caller may write it; a folder
// there is refused (EISDIR).
//
// A new file gets exactly what `open(path, O_CREAT, 0666)` would give it
// there: the umask, or the folder's default ACL, and the folder's group when
// the folder is setgid. The kernel is asked for it (an unnamed file made in
// the folder and dropped), so neither /proc nor the process umask is read or
// touched, and files other threads create meanwhile are not affected.
//
// The temporary file is the owner's alone (0600, an ACL's mask cleared)
// while it is written and gets the final owner, ACL, bits and attributes
// only in Commit(), just before the rename: another user who sees the name
// appear in the folder finds nothing to open that the finished file would
// not let them open.
//
// All of it works relative to the folder's descriptor, so any path the
// system accepts for the target can be saved: the temporary file's name is
// never longer than the file system allows a name to be, whatever the path.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/types.h>

namespace platform {

class AtomicFile {
 public:
  // `temporaryPrefix` "" names the temporary file after the target
  // ("<name>.tmpXXXXXX", the name cut to fit); otherwise it is the prefix
  // followed by six random letters.
  explicit AtomicFile(std::string target, std::string temporaryPrefix = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False, with the system's reason in errno, when the target's links could
  // not be followed (ELOOP), the temporary file could not be created (folder
  // missing, no permission) or the existing target may not be written.
  bool Open();
  // The temporary file, for libraries that write through a FILE*.
  FILE* Stream() { return file_; }
  // Its descriptor (-1 before Open()), for writers that reserve room on the
  // disk or cut the file back.
  int Descriptor() const;
  // A path to it that open() takes ("" before Open()), for writers that open
  // the file themselves: the path through its folder when that fits within
  // the system's limit, otherwise /proc/self/fd/N (which, where /proc is
  // not mounted, such a writer cannot open: use the descriptor or Stream()
  // for paths that long). What they write is flushed and synced by
  // Commit() all the same: the sync is on the file, not on one descriptor.
  // Such a writer must open the existing file, not replace it with one of
  // its own.
  const std::string& TemporaryPath() const { return temporaryPath_; }
  bool Write(const void* data, size_t size);

  enum class IfNotRenamed { kRemove, kKeep };
  // Flushes, gives the file what the target was (see above), syncs and
  // renames it over the target. False on any failure, with errno set, in
  // which case the target is untouched and the temporary file removed; with
  // kKeep it stays under its temporary name rather than being lost (a
  // recording that took an hour).
  bool Commit(IfNotRenamed ifNotRenamed = IfNotRenamed::kRemove);
  void Discard();

  struct Kept;  // what the file takes in Commit() (AtomicFile.cpp)

 private:

  bool Fail(int error);
  bool GiveWhatTheTargetWas(int fd);

  std::string target_;
  std::string temporaryPrefix_;
  int folder_ = -1;          // the folder the final target lies in (O_PATH)
  std::string name_;         // the final target's name in it
  std::string temporaryName_;
  std::string temporaryPath_;
  FILE* file_ = nullptr;
  std::unique_ptr<Kept> kept_;  // what the new file takes in Commit()
  bool failed_ = false;
};

// Writes a whole buffer through AtomicFile.
bool WriteFileAtomically(const std::string& target, const void* data, size_t size);

}  // namespace platform
