#pragma once
// Saving a file without ever leaving a half-written one in its place: the
// data goes to a temporary file in the same folder (created exclusively),
// which is renamed over the target only once everything was written and
// flushed. Dropping the writer without Commit() removes the temporary file.
// Every file the SDK and the program save goes through here.
//
// The existing target is opened for writing first, as `open(path,
// O_WRONLY)` opens it: a lease on it is waited for, a FIFO waits for a
// reader, and what the kernel refuses is refused with its reason in errno
// (EACCES: not the caller's to write; EISDIR: a folder; ENXIO: a socket;
// ETXTBSY, EROFS, ...). A file that is to be replaced is closed again in
// Open(), once what it was has been read: watchers of the folder (inotify)
// are told what writing a new file and renaming it over the old one tells
// them, and nothing on the target's name after the rename.
//
// Only a regular file is ever replaced. What the kernel finds at the path
// (following links as open() does, also a link under /proc that names no
// path: /dev/stdout or /proc/self/fd/N with a pipe behind it) and is
// neither a regular file nor a folder is opened there. A FIFO, pipe or
// device is written into as a shell's `> path` writes it, and stays what it
// is: an in-order writer (Writes::kInOrder) writes straight into it; a
// writer that seeks, reserves room or opens the file by its path
// (Writes::kAnywhere) writes a temporary file in the user's temporary
// folder ($TMPDIR, else /tmp, which must take it), which Commit() copies
// into the node. Either way what reached the node before a failure stays
// written, as it does for the shell. A write into a FIFO whose reader went
// away fails with EPIPE; no SIGPIPE reaches the process.
//
// A replaced file keeps what it was:
// - A symlink at the target stays a link: the file it names (following a
//   chain of links, relative ones from the folder of the link) is the one
//   saved, and the temporary file lies in that file's folder. A chain that
//   loops (or is longer than the system's 40 links) fails with ELOOP. A
//   link to nothing is followed too: the new file appears where it points,
//   as `open(O_CREAT)` would make it. A link is followed only where the
//   kernel follows one (fs.protected_symlinks): in a sticky folder anyone
//   may write to, a link owned by neither the caller (its fsuid) nor the
//   folder's owner fails with EACCES while /proc/sys/fs/protected_symlinks
//   reads 1 (or cannot be read), and nothing is written anywhere. A link
//   that lies on /proc (/proc/self/fd/N, where /dev/stdout and /dev/fd/N
//   lead) goes where the kernel resolves it, not where its text points: a
//   regular file behind it is one the process has open (the stdout of
//   `prog > out.txt`, or a deleted file), and it is written in place
//   (below), as the shell's `> /dev/stdout` writes into it, so that the
//   descriptor keeps pointing at the file that holds what was saved.
// - Owner and group carry over, then the permission bits, the access ACL
//   (named entries and mask) and the extended attributes the process may set
//   (file capabilities are dropped, as any write drops them).
// - A hard link is broken: the target's name gets the new file, and the
//   other names of the old file keep the old content.
//
// Where the replacement cannot be given the file's owner and group (fchown
// fails with EPERM: a caller other than root saving a file of another user
// that it may write through the group or an ACL entry), or where the file's
// folder takes no temporary file (EACCES or EPERM: a file the caller may
// write in a folder it may not), the file is written in place instead, as
// editors and the shell do then: the new content is first written whole to
// the temporary file (in the file's folder, or where that takes none in the
// user's temporary folder, which must take it), then room for it is reserved
// on the target (fallocate; on a file system without it, the part of the new
// content beyond the old end is written first, and cut off again when it does
// not fit), and only then is the old content overwritten and the file cut to
// the new length (where the owner was refused, the file is opened once more
// for it in Commit(), as `open` opens it). The file keeps its inode, so its
// owner, group, bits, ACL, attributes and hard links stay as they are; the
// kernel clears the set-user-ID bit, and the set-group-ID bit of a
// group-executable file, as on any write by someone other than a privileged
// process. A full disk fails before the old content is touched, the old
// content whole. Such a save is not atomic for readers: one that reads
// meanwhile may see the new content's start and the old content's rest. A
// crash while it is copied leaves the target so, with the new content whole
// in the temporary file ("<name>.tmpXXXXXX"); so does a write that fails
// after the room was taken (an I/O error), the save then failing with its
// reason. On copy-on-write file systems the reservation does not cover the
// overwritten blocks. A read-only file is refused (EACCES), and so is a new
// file in a folder the caller may not write, as open() refuses them.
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

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class AtomicFile {
 public:
  // How the writer puts its bytes into the file: only in order, through
  // Write() or Stream(); or anywhere, as into a file of its own (seeking,
  // reserving room through Descriptor(), opening TemporaryPath()).
  enum class Writes { kInOrder, kAnywhere };

  // `temporaryPrefix` "" names the temporary file after the target
  // ("<name>.tmpXXXXXX", the name cut to fit); otherwise it is the prefix
  // followed by six random letters.
  explicit AtomicFile(std::string target, std::string temporaryPrefix = {}, Writes writes = Writes::kInOrder);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False, with the system's reason in errno, when the target's links could
  // not be followed (ELOOP, EACCES), the existing target could not be opened
  // for writing (see above) or the temporary file could not be created
  // (folder missing; no permission for a new file). Blocks while `open`
  // would: until a FIFO's reader comes, until a lease is given up.
  bool Open();
  // The file being written, for libraries that write through a FILE*.
  FILE* Stream() { return file_; }
  // Its descriptor (-1 before Open()), for writers that reserve room on the
  // disk or cut the file back.
  int Descriptor() const;
  // A path to the temporary file that open() takes ("" before Open(), and
  // for an in-order writer into a FIFO or device, which has none), for
  // writers that open the file themselves: the path through its folder when
  // that fits within the system's limit, otherwise /proc/self/fd/N (which,
  // where /proc is not mounted, such a writer cannot open: use the
  // descriptor or Stream() for paths that long). What they write is flushed
  // and synced by Commit() all the same: the sync is on the file, not on
  // one descriptor. Such a writer must open the existing file, not replace
  // it with one of its own.
  const std::string& TemporaryPath() const { return temporaryPath_; }
  bool Write(const void* data, size_t size);

  enum class IfNotRenamed { kRemove, kKeep };
  // Flushes, gives the file what the target was (see above), syncs and
  // renames it over the target (or writes it in place, or into the node).
  // False on any failure, with errno set, in which case a replaced target
  // is untouched and the temporary file removed; with kKeep it stays under
  // its temporary name (where it was written: beside the target or in the
  // user's temporary folder) rather than being lost (a recording that took
  // an hour).
  bool Commit(IfNotRenamed ifNotRenamed = IfNotRenamed::kRemove);
  void Discard();

  struct Kept;  // what the file takes in Commit() (AtomicFile.cpp)

 private:
  enum class Given { kAll, kNotTheOwner, kFailed };

  bool Fail(int error);
  void SetNode(const struct stat& info);
  void CloseExisting();
  bool OpenTemporary(int folder, const std::string& folderPath);
  bool OpenTemporaryElsewhere();
  Given GiveWhatTheTargetWas(int fd);
  void RemoveTemporary();

  std::string target_;
  std::string temporaryPrefix_;
  Writes writes_;
  int folder_ = -1;          // the folder the final target lies in (O_PATH; -1: found by the kernel)
  std::string name_;         // the final target's name in it (its temporary file is named after it)
  int existing_ = -1;        // what is written into: a node, or a file written in place
  bool node_ = false;        // it is a FIFO or device: written into, never replaced
  bool inPlace_ = false;     // a regular file written in place, its content waiting elsewhere
  bool fifo_ = false;
  int temporaryFolder_ = -1;  // where the temporary file lies (-1: none)
  std::string temporaryName_;
  std::string temporaryPath_;
  FILE* file_ = nullptr;
  std::unique_ptr<Kept> kept_;  // what the new file takes in Commit()
  bool failed_ = false;
};

// Writes a whole buffer through AtomicFile.
bool WriteFileAtomically(const std::string& target, const void* data, size_t size);

}  // namespace platform
