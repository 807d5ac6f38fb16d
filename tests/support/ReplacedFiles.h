#pragma once
// The conditions a file that is saved meets on a real machine, as one table
// run against every writer that replaces or makes a file: a symlink to the
// real file (into another folder, relative, a loop), a file of another owner,
// an access ACL, an extended attribute, a hard link, a folder with a default
// ACL, umasks in a mount namespace without /proc, a path near the system's
// limit in a real deep folder tree; a FIFO with a reader waiting, a device
// node, a socket, a folder; another user's file the caller (nobody) may write
// through an ACL entry or its group, also on a full disk; a link another user
// planted in a sticky folder beside one of the caller's; a file under a
// lease; the caller's own file in a folder it may not write, and its
// read-only file; a pipe, a deleted file or a file with its name behind a
// link to /proc/self/fd/N; a folder another program watches with inotify.
// What was there must be kept; a new file gets what open(O_CREAT, 0666) gives
// one in its place; where a row has a plain call to compare with (a shell's
// `> path`, open()), the writer does as it does. Most rows need root (they
// are skipped, and said so, without it).
#include <functional>
#include <string>

namespace tqtest {

struct FileWriterUnderTest {
  // The end of the names the writer's files get (".jpg", ".ini").
  std::string extension;
  // What a file to be replaced holds before the save, in a form the writer
  // takes (a settings writer reads what it replaces).
  std::string oldContent;
  // Saves at `path` (a new file or a replacement); true when the writer
  // reports success. Called on the test's thread or on a thread of the
  // table's own.
  std::function<bool(const std::string& path)> save;
  // False for a writer that reads what it replaces first and leaves alone
  // what is no file to read (the settings writer): a FIFO, pipe or device
  // at the path is then refused and left as it was, not written into.
  bool writesIntoNodes = true;
  // False for a writer whose own working files are held to the real user
  // (the OCR engine's private folder), which the tests' AsNobody leaves as
  // root: the rows that save as another user are skipped for it, and say so.
  bool savesAsNobody = true;
};

// Runs every row against `writer`, each in a fresh folder under `root` and
// under a trace that names it; failures are the test's.
void CheckReplacedFiles(const std::string& root, const FileWriterUnderTest& writer);

// Runs `work` on a thread of its own in a mount namespace of its own, with
// /proc unmounted and the thread's umask at `mask` (the namespace takes the
// thread's own file-system state with it, so the rest of the process keeps
// its umask and its /proc). False when that could not be set up.
bool RunWithoutProc(unsigned mask, const std::function<void()>& work);

// fs.protected_symlinks as the machine has it (on where it cannot be read).
bool SymlinksProtected();

// Runs `work` on a thread of its own in a mount namespace where
// /proc/sys/fs/protected_symlinks reads 1 (a file bound over it): the
// kernel's rule as it stands on machines that set it, for code that reads
// the setting. False when that could not be set up (it needs root).
bool RunWithSymlinksProtected(const std::function<void()>& work);

}  // namespace tqtest
