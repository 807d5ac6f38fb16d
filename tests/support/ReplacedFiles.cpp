#include "support/ReplacedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "support/AsNobody.h"
#include "support/NotAFile.h"
#include "support/ReachableByOthers.h"
#include "support/SharedTemporaryFolder.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

extern char** environ;

namespace tqtest {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsLinkTo(const std::string& path, const std::string& to) {
  char buffer[4096];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  return length >= 0 && std::string(buffer, static_cast<size_t>(length)) == to;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// What a command prints, or "failed: ..." when it did not run well.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    if (pclose(pipe) != 0) text = "failed: " + command + ": " + text;
  }
  return text;
}

// The file's ACL as getfacl prints it: every entry, numeric, no header.
std::string AclOf(const std::string& path) { return Output("getfacl -cpn -- '" + path + "'"); }

bool Root() { return geteuid() == 0; }

void Skipped(const char* why) { std::printf("[  SKIPPED ] row: %s\n", why); }

// The new file holds what the writer wrote, not what was there.
void ExpectReplaced(const std::string& path, const FileWriterUnderTest& writer) {
  const std::string now = ReadBytes(path);
  EXPECT_FALSE(now.empty()) << path;
  EXPECT_NE(now, writer.oldContent) << path;
}

using Row = void (*)(const std::string& folder, const FileWriterUnderTest& writer);

void LinkIntoAnotherFolder(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string real = folder + "/real", links = folder + "/links";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(links.c_str(), 0755), 0);
  const std::string name = "picture" + w.extension;
  WriteBytes(real + "/" + name, w.oldContent);
  ASSERT_EQ(symlink((real + "/" + name).c_str(), (links + "/" + name).c_str()), 0);
  EXPECT_TRUE(w.save(links + "/" + name));
  EXPECT_TRUE(IsLinkTo(links + "/" + name, real + "/" + name)) << "the link stays a link";
  ExpectReplaced(real + "/" + name, w);
  EXPECT_EQ(Entries(real), std::vector<std::string>{name});
  EXPECT_EQ(Entries(links), std::vector<std::string>{name});
}

void RelativeLinkChain(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string a = folder + "/a", b = folder + "/b";
  ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(b.c_str(), 0755), 0);
  const std::string real = "real" + w.extension, middle = "middle" + w.extension, name = "picture" + w.extension;
  WriteBytes(b + "/" + real, w.oldContent);
  ASSERT_EQ(symlink(real.c_str(), (b + "/" + middle).c_str()), 0);
  ASSERT_EQ(symlink(("../b/" + middle).c_str(), (a + "/" + name).c_str()), 0);
  EXPECT_TRUE(w.save(a + "/" + name));
  EXPECT_TRUE(IsLinkTo(a + "/" + name, "../b/" + middle));
  EXPECT_TRUE(IsLinkTo(b + "/" + middle, real));
  ExpectReplaced(b + "/" + real, w);
  EXPECT_EQ(Entries(a), std::vector<std::string>{name});
  EXPECT_EQ(Entries(b), (std::vector<std::string>{middle, real}));
}

void LinkLoop(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string name = "picture" + w.extension, loop = "loop" + w.extension;
  ASSERT_EQ(symlink(loop.c_str(), (folder + "/" + name).c_str()), 0);
  ASSERT_EQ(symlink(name.c_str(), (folder + "/" + loop).c_str()), 0);
  EXPECT_FALSE(w.save(folder + "/" + name));
  EXPECT_TRUE(IsLinkTo(folder + "/" + name, loop));
  EXPECT_TRUE(IsLinkTo(folder + "/" + loop, name));
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{loop, name}));
}

void FileOfAnotherOwner(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("giving a file to nobody needs root");
  const std::string path = folder + "/picture" + w.extension;
  WriteBytes(path, w.oldContent);
  ASSERT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  EXPECT_TRUE(w.save(path));
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNogroup);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  ExpectReplaced(path, w);
}

void AccessAcl(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string path = folder + "/picture" + w.extension;
  WriteBytes(path, w.oldContent);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string set = Output("setfacl -m u:nobody:rw -- '" + path + "'");
  ASSERT_EQ(set, "");
  const std::string acl = AclOf(path);
  ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
  EXPECT_TRUE(w.save(path));
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u) << "the group bits are the ACL's mask";
  ExpectReplaced(path, w);
}

void ExtendedAttribute(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string path = folder + "/picture" + w.extension;
  WriteBytes(path, w.oldContent);
  ASSERT_EQ(Output("setfattr -n user.origin -v 'scanner 2' -- '" + path + "'"), "");
  EXPECT_TRUE(w.save(path));
  char value[64] = {};
  const ssize_t length = getxattr(path.c_str(), "user.origin", value, sizeof value);
  EXPECT_EQ(std::string(value, length > 0 ? static_cast<size_t>(length) : 0), "scanner 2");
  ExpectReplaced(path, w);
}

// A replacement is a new file under the name: the other names of the old
// one keep the old content.
void HardLink(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string path = folder + "/picture" + w.extension, other = folder + "/other" + w.extension;
  WriteBytes(path, w.oldContent);
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  EXPECT_TRUE(w.save(path));
  ExpectReplaced(path, w);
  EXPECT_EQ(ReadBytes(other), w.oldContent);
  EXPECT_EQ(StatOf(other).st_nlink, 1u);
}

// A new file in a folder with a default ACL: exactly what a plain create
// gets there (the named entry, and the mask that makes it count).
void FolderDefaultAcl(const std::string& folder, const FileWriterUnderTest& w) {
  ASSERT_EQ(Output("setfacl -d -m u:nobody:rw -- '" + folder + "'"), "");
  const std::string reference = folder + "/reference", path = folder + "/picture" + w.extension;
  const int fd = open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(w.save(path));
  const std::string acl = AclOf(reference);
  ASSERT_NE(acl.find("user:65534:rw-"), std::string::npos) << acl;
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(StatOf(path).st_mode & 07777, StatOf(reference).st_mode & 07777);
}

// A new file where /proc is not mounted: the umask, as a plain create has it.
template <unsigned kMask>
void UmaskWithoutProc(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("a mount namespace needs root");
  const std::string reference = folder + "/reference", path = folder + "/picture" + w.extension;
  bool saved = false;
  ASSERT_TRUE(RunWithoutProc(kMask, [&] {
    const int fd = open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
    saved = w.save(path);
  }));
  EXPECT_TRUE(saved);
  EXPECT_EQ(StatOf(reference).st_mode & 07777, 0666u & ~kMask);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u & ~kMask);
}

// A path of 4,090 bytes through real folders, each name of 200 bytes: made
// new, then replaced, nothing left beside it.
void PathNearTheLimit(const std::string& folder, const FileWriterUnderTest& w) {
  constexpr size_t kLength = 4090;
  std::string deepest = folder;
  while (deepest.size() + 1 + 200 + 1 + 24 <= kLength) {
    deepest += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deepest.c_str(), 0755), 0) << deepest.size();
  }
  const size_t nameLength = kLength - deepest.size() - 1;
  ASSERT_GT(nameLength, w.extension.size());
  const std::string name = std::string(nameLength - w.extension.size(), 'n') + w.extension;
  const std::string path = deepest + "/" + name;
  ASSERT_EQ(path.size(), kLength);
  EXPECT_TRUE(w.save(path)) << "new";
  EXPECT_FALSE(ReadBytes(path).empty());
  WriteBytes(path, w.oldContent);
  EXPECT_TRUE(w.save(path)) << "replaced";
  ExpectReplaced(path, w);
  EXPECT_EQ(Entries(deepest), std::vector<std::string>{name});
}

constexpr uid_t kOtherUser = 4321;  // owns the other user's files; no name needed

// The kind of file at `path` (S_IFIFO, S_IFCHR, ...), a link not followed;
// 0 where there is none.
mode_t KindOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// The plain call: a shell's `printf new > path`, with the effective ids the
// test runs under (-p keeps them where they differ from the real ones).
// True when the shell succeeded.
bool ShellRedirects(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"/bin/sh", "-p", "-c", "printf new > \"$1\"", "sh", path.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The plain call of a program: `open(path, O_WRONLY)`; 0 or its errno.
int PlainOpen(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// A reader waiting on a FIFO before any writer comes. It takes what writers
// send until the last of them has closed; Finish(), once the save returned,
// ends the wait where no writer ever came (the FIFO was replaced rather
// than written into) instead of leaving the test hanging.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : FifoReader(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  // Reads from `fd` (a pipe's reading end), which it closes.
  explicit FifoReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~FifoReader() { Finish(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  std::string Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return got_;
  }

 private:
  void Run() {
    if (fd_ < 0) return;
    pollfd wait{fd_, POLLIN, 0};
    for (;;) {
      // A hang-up is told only once a writer has come and gone.
      if (poll(&wait, 1, 50) > 0) {
        char buffer[1 << 16];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) got_.append(buffer, static_cast<size_t>(n));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
      } else if (stop_) {
        return;
      }
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::string got_;
  std::thread thread_;
};

// Another process holding a write lease on a file, which gives it up 0.1 s
// after it is told someone else opens the file (as a file server that
// caches it does). Held() is false where the system grants no lease.
class LeaseHolder {
 public:
  explicit LeaseHolder(const std::string& path) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const char* name = path.c_str();
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    child_ = fork();
    if (child_ == 0) {
      // System calls only: the parent has threads.
      sigprocmask(SIG_BLOCK, &io, nullptr);
      const int fd = open(name, O_RDONLY | O_CLOEXEC);
      const char held = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
      if (write(ready[1], &held, 1) != 1 || !held) _exit(1);
      const timespec bound{30, 0}, pause{0, 100'000'000};
      if (sigtimedwait(&io, nullptr, &bound) == SIGIO) nanosleep(&pause, nullptr);
      fcntl(fd, F_SETLEASE, F_UNLCK);
      _exit(0);
    }
    close(ready[1]);
    char held = 0;
    held_ = child_ > 0 && read(ready[0], &held, 1) == 1 && held;
    close(ready[0]);
  }
  ~LeaseHolder() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  bool Held() const { return held_; }

 private:
  pid_t child_ = -1;
  bool held_ = false;
};

// The common road beside the rare rows: a file of the caller's, and a new
// file, each beside what a shell's redirection gives in its place (the
// content aside, the same owner, group and bits).
void PlainAndNewFiles(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string existing = "existing" + w.extension, fresh = "new" + w.extension;
  for (const std::string& name : {existing, std::string("plain-existing")}) {
    WriteBytes(folder + "/" + name, w.oldContent);
    ASSERT_EQ(chmod((folder + "/" + name).c_str(), 0640), 0);
  }
  const std::pair<std::string, std::string> cases[] = {{existing, "plain-existing"}, {fresh, "plain-new"}};
  for (const auto& [name, plain] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ShellRedirects(folder + "/" + plain));
    EXPECT_TRUE(w.save(folder + "/" + name));
    ExpectReplaced(folder + "/" + name, w);
    const struct stat ours = StatOf(folder + "/" + name), shell = StatOf(folder + "/" + plain);
    EXPECT_EQ(ours.st_mode, shell.st_mode);
    EXPECT_EQ(ours.st_uid, shell.st_uid);
    EXPECT_EQ(ours.st_gid, shell.st_gid);
  }
  std::vector<std::string> expected{existing, fresh, "plain-existing", "plain-new"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder), expected);
}

// A FIFO with a reader waiting: what is saved goes to the reader, as a
// shell's redirection sends it, and the FIFO stays a FIFO.
void FifoWithAReader(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string name = "picture" + w.extension, path = folder + "/" + name;
  const std::string plain = folder + "/plain", reference = folder + "/reference" + w.extension;
  ASSERT_TRUE(w.save(reference));
  ASSERT_EQ(mkfifo(plain.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FifoReader plainReader(plain);
  const bool shellWrote = ShellRedirects(plain);
  EXPECT_TRUE(shellWrote);
  EXPECT_EQ(plainReader.Finish(), "new");
  EXPECT_EQ(KindOf(plain), S_IFIFO);
  FifoReader reader(path);
  EXPECT_EQ(w.save(path), shellWrote && w.writesIntoNodes);
  const std::string got = reader.Finish();
  EXPECT_EQ(KindOf(path), S_IFIFO) << "the FIFO stays a FIFO";
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain", "reference" + w.extension}));
  if (!w.writesIntoNodes) {
    EXPECT_EQ(got, "");
    return;
  }
  EXPECT_NE(got, w.oldContent);
  ASSERT_GE(got.size(), 4u) << "the reader gets what was saved";
  EXPECT_EQ(got.substr(0, 4), ReadBytes(reference).substr(0, 4));
}

// A copy of /dev/null: written into, it stays that device.
void DeviceNode(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("making a device node needs root");
  const std::string name = "picture" + w.extension, path = folder + "/" + name, plain = folder + "/plain";
  const dev_t null = makedev(1, 3);
  ASSERT_EQ(mknod(plain.c_str(), S_IFCHR | 0666, null), 0);
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, null), 0);
  const bool shellWrote = ShellRedirects(plain);
  EXPECT_EQ(KindOf(plain), S_IFCHR);
  EXPECT_EQ(w.save(path), shellWrote && w.writesIntoNodes);
  EXPECT_EQ(KindOf(path), S_IFCHR) << "the device stays a device";
  EXPECT_EQ(StatOf(path).st_rdev, null);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain"}));
}

// A socket or a folder: refused, as a shell's redirection is, and left as
// it was.
template <NotAFile kKind>
void NotWrittenInto(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string name = "picture" + w.extension, path = folder + "/" + name, plain = folder + "/plain";
  ASSERT_TRUE(PlaceNotAFile(kKind, plain));
  ASSERT_TRUE(PlaceNotAFile(kKind, path));
  const mode_t kind = KindOf(path);
  EXPECT_FALSE(ShellRedirects(plain));
  EXPECT_EQ(KindOf(plain), kind);
  EXPECT_FALSE(w.save(path));
  EXPECT_EQ(KindOf(path), kind);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain"}));
  if (kKind == NotAFile::kDirectory) {
    EXPECT_TRUE(Entries(path).empty());
  }
}

// A file of another user that the caller (nobody) may write, through an
// ACL entry or its group, in a folder of that group: saved as a shell's
// redirection saves it by that user. It stays the other user's, with its
// mode and ACL; the set-group-ID bit goes, as a write by another clears it.
void SaveAsNobodyBeside(const std::string& folder, const FileWriterUnderTest& w,
                        const std::function<void(const std::string&)>& give) {
  if (!Root()) return Skipped("another user's file and saving as nobody need root");
  if (!w.savesAsNobody) return Skipped("the writer does not work as nobody with root's real id");
  ASSERT_EQ(chown(folder.c_str(), 0, kNogroup), 0);
  ASSERT_EQ(chmod(folder.c_str(), 02775), 0);
  const std::string name = "picture" + w.extension, path = folder + "/" + name, plain = folder + "/plain";
  for (const std::string& file : {plain, path}) {
    WriteBytes(file, w.oldContent);
    give(file);
  }
  const struct stat before = StatOf(path);
  bool shellWrote = false, saved = false;
  {
    const ReachableByOthers reach(folder);
    const AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    shellWrote = ShellRedirects(plain);
    saved = w.save(path);
  }
  EXPECT_TRUE(shellWrote);
  EXPECT_EQ(ReadBytes(plain), "new");
  EXPECT_EQ(saved, shellWrote);
  ExpectReplaced(path, w);
  const struct stat after = StatOf(path), plainAfter = StatOf(plain);
  EXPECT_EQ(after.st_uid, kOtherUser) << "the file stays the other user's";
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(after.st_mode & 07777, plainAfter.st_mode & 07777) << std::oct << (before.st_mode & 07777);
  EXPECT_EQ(after.st_mode & S_ISGID, 0u);
  EXPECT_EQ(AclOf(path), AclOf(plain));
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain"}));
}

void AnotherUsersFileThroughAnAcl(const std::string& folder, const FileWriterUnderTest& w) {
  SaveAsNobodyBeside(folder, w, [](const std::string& file) {
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(Output("setfacl -m u:nobody:rw -- '" + file + "'"), "");
  });
}

void AnotherUsersFileThroughTheGroup(const std::string& folder, const FileWriterUnderTest& w) {
  SaveAsNobodyBeside(folder, w, [](const std::string& file) {
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kNogroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 02774), 0);
  });
}

// Written in place on a full disk: the disk holds the new content once (in
// the temporary file) but not in the target as well, or, for a writer of a
// page or less, not at all. The save fails; the old content is whole.
void AnotherUsersFileOnAFullDisk(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("another user's file, a mount and saving as nobody need root");
  if (!w.savesAsNobody) return Skipped("the writer does not work as nobody with root's real id");
  const std::string reference = folder + "/reference" + w.extension;
  ASSERT_TRUE(w.save(reference));
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pages = (static_cast<size_t>(StatOf(reference).st_size) + page - 1) / page;
  SmallDisk disk((pages + 64) * page);
  if (!disk.mounted()) return Skipped("no tmpfs could be mounted");
  ASSERT_EQ(chown(disk.path().c_str(), 0, kNogroup), 0);
  ASSERT_EQ(chmod(disk.path().c_str(), 02775), 0);
  const std::string name = "picture" + w.extension, path = disk.path() + "/" + name;
  WriteBytes(path, w.oldContent);
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kNogroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  struct statvfs room {};
  ASSERT_EQ(statvfs(disk.path().c_str(), &room), 0);
  const size_t free = room.f_bavail * room.f_frsize, leave = pages >= 2 ? pages * page : 0;
  ASSERT_GE(free, leave);
  WriteBytes(disk.path() + "/filler", std::string(free - leave, 'f'));
  bool saved = true;
  {
    const ReachableByOthers reach(disk.path());
    const AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    saved = w.save(path);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(path), w.oldContent) << "the old content whole";
  EXPECT_EQ(StatOf(path).st_uid, kOtherUser);
  EXPECT_EQ(Entries(disk.path()), (std::vector<std::string>{"filler", name}));
}

// In a sticky folder anyone may write to (/tmp), a link another user
// planted is not followed, as open() does not follow it where
// fs.protected_symlinks is set: nothing is written anywhere. A link of the
// caller's own beside it is followed.
void LinksInAStickyFolder(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("a link of another user needs root");
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const std::string real = folder + "/real";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  const std::string victim = "victim" + w.extension, mine = "mine" + w.extension;
  const std::string planted = "planted" + w.extension, own = "own" + w.extension;
  WriteBytes(real + "/" + victim, w.oldContent);
  WriteBytes(real + "/" + mine, w.oldContent);
  ASSERT_EQ(symlink((real + "/" + victim).c_str(), (folder + "/" + planted).c_str()), 0);
  ASSERT_EQ(lchown((folder + "/" + planted).c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(symlink((real + "/" + mine).c_str(), (folder + "/" + own).c_str()), 0);
  const auto untouched = [&] {
    EXPECT_EQ(ReadBytes(real + "/" + victim), w.oldContent);
    EXPECT_TRUE(IsLinkTo(folder + "/" + planted, real + "/" + victim));
    EXPECT_EQ(Entries(real), (std::vector<std::string>{mine, victim}));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{own, planted, "real"}));
  };
  const bool protectedHere = SymlinksProtected();
  EXPECT_EQ(PlainOpen(folder + "/" + planted), protectedHere ? EACCES : 0);
  EXPECT_EQ(PlainOpen(folder + "/" + own), 0);
  if (!protectedHere) {
    bool saved = true;
    ASSERT_TRUE(RunWithSymlinksProtected([&] { saved = w.save(folder + "/" + planted); }));
    EXPECT_FALSE(saved) << "followed a planted link where fs.protected_symlinks is 1";
    untouched();
  }
  EXPECT_EQ(w.save(folder + "/" + planted), !protectedHere);
  if (protectedHere) untouched();
  EXPECT_TRUE(w.save(folder + "/" + own));
  ExpectReplaced(real + "/" + mine, w);
  EXPECT_TRUE(IsLinkTo(folder + "/" + own, real + "/" + mine));
}

// A file under a write lease, which its holder gives up 0.1 s after it is
// told: the save waits for it, as open() and a shell's redirection wait.
void LeasedFile(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("a lease on a file the test made needs root here");
  const std::string path = folder + "/picture" + w.extension, plain = folder + "/plain";
  WriteBytes(plain, w.oldContent);
  WriteBytes(path, w.oldContent);
  const auto start = std::chrono::steady_clock::now();
  {
    const LeaseHolder holder(plain);
    ASSERT_TRUE(holder.Held());
    EXPECT_TRUE(ShellRedirects(plain));
  }
  EXPECT_EQ(ReadBytes(plain), "new");
  {
    const LeaseHolder holder(path);
    ASSERT_TRUE(holder.Held());
    EXPECT_TRUE(w.save(path)) << "the lease is waited for";
  }
  ExpectReplaced(path, w);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40)) << "each lease is given up at once";
}

// A file of the caller's own (nobody's, 0644) in a folder only root may
// write, which takes no file beside it: saved as a shell's redirection
// saves it, in place, nothing left here or in the temporary folder. A new
// file there is refused, as the shell's redirection is.
void OwnFileInAClosedFolder(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("a folder the caller may not write needs root and saving as nobody");
  if (!w.savesAsNobody) return Skipped("the writer does not work as nobody with root's real id");
  const std::string name = "picture" + w.extension, path = folder + "/" + name, plain = folder + "/plain";
  for (const std::string& file : {plain, path}) {
    WriteBytes(file, w.oldContent);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  }
  const struct stat before = StatOf(path);
  bool shellWrote = false, saved = false, shellMade = true, made = true;
  std::vector<std::string> temporaryBefore, temporaryAfter;
  {
    const SharedTemporaryFolder temporary;
    temporaryBefore = Entries(temporary.path());
    const ReachableByOthers reach(folder);
    const AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    shellWrote = ShellRedirects(plain);
    saved = w.save(path);
    shellMade = ShellRedirects(folder + "/plain-new");
    made = w.save(folder + "/new" + w.extension);
    temporaryAfter = Entries(temporary.path());
  }
  EXPECT_TRUE(shellWrote);
  EXPECT_EQ(ReadBytes(plain), "new");
  EXPECT_EQ(saved, shellWrote);
  ExpectReplaced(path, w);
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_mode, StatOf(plain).st_mode);
  EXPECT_FALSE(shellMade);
  EXPECT_EQ(made, shellMade);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain"}));
  EXPECT_EQ(temporaryAfter, temporaryBefore) << "nothing left in the temporary folder";
}

// A read-only file of the caller's own (nobody's, 0444), in a folder only
// root may write and in a folder of its own: refused, as a shell's
// redirection refuses it, the old content whole.
void OwnReadOnlyFile(const std::string& folder, const FileWriterUnderTest& w) {
  if (!Root()) return Skipped("a file of nobody's and saving as nobody need root");
  if (!w.savesAsNobody) return Skipped("the writer does not work as nobody with root's real id");
  const std::string closed = folder + "/closed", own = folder + "/own";
  ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(chown(own.c_str(), kNobody, kNogroup), 0);
  const std::string name = "picture" + w.extension;
  for (const std::string& in : {closed, own}) {
    SCOPED_TRACE(in);
    for (const std::string& file : {in + "/plain", in + "/" + name}) {
      WriteBytes(file, w.oldContent);
      ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
      ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    }
    bool shellWrote = true, saved = true;
    {
      const SharedTemporaryFolder temporary;
      const ReachableByOthers reach(in);
      const AsNobody nobody;
      ASSERT_TRUE(nobody.Active());
      shellWrote = ShellRedirects(in + "/plain");
      saved = w.save(in + "/" + name);
    }
    EXPECT_FALSE(shellWrote);
    EXPECT_EQ(saved, shellWrote);
    EXPECT_EQ(ReadBytes(in + "/" + name), w.oldContent) << "the old content whole";
    EXPECT_EQ(StatOf(in + "/" + name).st_mode & 07777, 0444u);
    EXPECT_EQ(Entries(in), (std::vector<std::string>{name, "plain"}));
  }
}

// A pipe of the process's own, its reading end drained as a FIFO's is.
// Finish(), once the writes returned, closes the writing end and takes what
// came.
class DrainedPipe {
 public:
  DrainedPipe() : reader_(OpenPipe(writeEnd_)) {}
  ~DrainedPipe() { Finish(); }
  DrainedPipe(const DrainedPipe&) = delete;
  DrainedPipe& operator=(const DrainedPipe&) = delete;
  int WriteEnd() const { return writeEnd_; }
  std::string Finish() {
    if (writeEnd_ >= 0) close(writeEnd_);
    writeEnd_ = -1;
    return reader_.Finish();
  }

 private:
  static int OpenPipe(int& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    writeEnd = fds[1];
    return fds[0];
  }

  int writeEnd_ = -1;  // set while reader_ is made
  FifoReader reader_;
};

// The plain call of a program that writes a file: `open(path, O_WRONLY |
// O_CREAT | O_TRUNC, 0666)` and a write of "new"; 0 or its errno.
int PlainWrite(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const bool wrote = write(fd, "new", 3) == 3;
  const int error = errno;
  close(fd);
  return wrote ? 0 : error;
}

// A link to /proc/self/fd/N or /dev/fd/N with a pipe behind it (what
// /dev/stdout names where the output goes into a pipe): the bytes go into
// the pipe, as `open()` on the same path sends them.
void PipeBehindProc(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string reference = folder + "/reference" + w.extension;
  ASSERT_TRUE(w.save(reference));
  DrainedPipe plainPipe;
  ASSERT_GE(plainPipe.WriteEnd(), 0);
  const std::string plain = folder + "/plain";
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(plainPipe.WriteEnd())).c_str(), plain.c_str()), 0);
  const bool plainWrote = PlainWrite(plain) == 0;
  EXPECT_TRUE(plainWrote);
  EXPECT_EQ(plainPipe.Finish(), "new");
  std::vector<std::string> expected{"plain", "reference" + w.extension};
  for (const std::string through : {"/proc/self/fd/", "/dev/fd/"}) {
    SCOPED_TRACE(through);
    DrainedPipe pipe;
    ASSERT_GE(pipe.WriteEnd(), 0);
    const std::string name = std::string(through == "/dev/fd/" ? "dev" : "proc") + w.extension;
    const std::string path = folder + "/" + name, link = through + std::to_string(pipe.WriteEnd());
    ASSERT_EQ(symlink(link.c_str(), path.c_str()), 0);
    expected.push_back(name);
    EXPECT_EQ(w.save(path), plainWrote && w.writesIntoNodes);
    const std::string got = pipe.Finish();
    EXPECT_TRUE(IsLinkTo(path, link)) << "the link stays a link";
    if (!w.writesIntoNodes) {
      EXPECT_EQ(got, "");
      continue;
    }
    EXPECT_EQ(got.substr(0, 4), ReadBytes(reference).substr(0, 4)) << "the reader gets what was saved";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder), expected);
}

// A file the process holds open and that was deleted, reached through a
// link to /proc/self/fd/N (whose text, "<path> (deleted)", names no file):
// written into, as `open()` on the same path writes into it, and no file
// of that name made beside it.
void DeletedFileBehindProc(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string name = "picture" + w.extension;
  const auto held = [&](const std::string& file) {
    WriteBytes(file, w.oldContent);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(unlink(file.c_str()), 0);
    return fd;
  };
  const auto contentOf = [](int fd) {
    std::string content;
    char buffer[1 << 16];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n)
      content.append(buffer, static_cast<size_t>(n));
    return content;
  };
  const int plainFd = held(folder + "/plain-file"), fd = held(folder + "/" + name + "-file");
  ASSERT_GE(plainFd, 0);
  ASSERT_GE(fd, 0);
  const std::string plain = folder + "/plain", path = folder + "/" + name;
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(plainFd)).c_str(), plain.c_str()), 0);
  ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.c_str()), 0);
  EXPECT_EQ(PlainWrite(plain), 0);
  EXPECT_EQ(contentOf(plainFd), "new");
  EXPECT_TRUE(w.save(path));
  const std::string now = contentOf(fd);
  EXPECT_FALSE(now.empty());
  EXPECT_NE(now, w.oldContent) << "written into the deleted file";
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{name, "plain"}));
  close(plainFd);
  close(fd);
}

// A file the process holds open for writing as fd N and that keeps its
// name (the stdout of a program run as `prog > out.txt`), reached through a
// link to /proc/self/fd/N or /dev/fd/N (what /dev/stdout names then): written
// into, as `open(path, O_TRUNC)` on the same path writes into it, so that fd N
// goes on pointing at the file that holds what was saved. Nothing is made
// beside it.
void NamedFileBehindProc(const std::string& folder, const FileWriterUnderTest& w) {
  const auto held = [&](const std::string& file) {
    WriteBytes(file, w.oldContent);
    return open(file.c_str(), O_WRONLY | O_CLOEXEC);
  };
  const auto sizeBehind = [](int fd) {
    struct stat info {};
    EXPECT_EQ(fstat(fd, &info), 0);
    return info.st_size;
  };
  std::vector<std::string> expected;
  for (const std::string through : {"/proc/self/fd/", "/dev/fd/"}) {
    SCOPED_TRACE(through);
    const std::string kind = through == "/dev/fd/" ? "dev" : "proc";
    const std::string plainName = "plain-" + kind, name = kind + w.extension;
    expected.insert(expected.end(), {plainName, plainName + "-file", name, name + "-file"});
    const std::string plain = folder + "/" + plainName, path = folder + "/" + name;
    const std::string plainFile = plain + "-file", file = path + "-file";
    const int plainFd = held(plainFile), fd = held(file);
    ASSERT_GE(plainFd, 0);
    ASSERT_GE(fd, 0);
    const ino_t plainInode = StatOf(plainFile).st_ino, inode = StatOf(file).st_ino;
    const std::string link = through + std::to_string(fd);
    ASSERT_EQ(symlink((through + std::to_string(plainFd)).c_str(), plain.c_str()), 0);
    ASSERT_EQ(symlink(link.c_str(), path.c_str()), 0);
    EXPECT_EQ(PlainWrite(plain), 0);
    EXPECT_EQ(ReadBytes(plainFile), "new");
    EXPECT_EQ(StatOf(plainFile).st_ino, plainInode);
    EXPECT_EQ(sizeBehind(plainFd), 3);
    EXPECT_TRUE(w.save(path));
    ExpectReplaced(file, w);
    EXPECT_EQ(StatOf(file).st_ino, inode) << "written into the file fd N holds";
    EXPECT_EQ(sizeBehind(fd), static_cast<off_t>(ReadBytes(file).size()));
    EXPECT_TRUE(IsLinkTo(path, link)) << "the link stays a link";
    close(plainFd);
    close(fd);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder), expected);
}

// What an inotify watch on a folder is told, in order: each event's mask
// and the name it is on.
class FolderEvents {
 public:
  explicit FolderEvents(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FolderEvents() {
    if (fd_ >= 0) close(fd_);
  }
  FolderEvents(const FolderEvents&) = delete;
  FolderEvents& operator=(const FolderEvents&) = delete;
  bool Watching() const { return fd_ >= 0; }

  // Everything told so far.
  std::vector<std::pair<uint32_t, std::string>> Read() {
    alignas(inotify_event) char buffer[1 << 16];
    ssize_t length;
    while ((length = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        events_.emplace_back(event->mask, event->len ? event->name : "");
      }
    }
    return events_;
  }

 private:
  int fd_;
  std::vector<std::pair<uint32_t, std::string>> events_;
};

// The events told on `name` after it was first renamed in, by name
// ("IN_CLOSE_WRITE IN_OPEN"); "not renamed in" where it never was.
std::string AfterTheRename(const std::vector<std::pair<uint32_t, std::string>>& events, const std::string& name) {
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {IN_ACCESS, "IN_ACCESS"},       {IN_MODIFY, "IN_MODIFY"},         {IN_ATTRIB, "IN_ATTRIB"},
      {IN_CLOSE_WRITE, "IN_CLOSE_WRITE"}, {IN_CLOSE_NOWRITE, "IN_CLOSE_NOWRITE"}, {IN_OPEN, "IN_OPEN"},
      {IN_MOVED_FROM, "IN_MOVED_FROM"}, {IN_MOVED_TO, "IN_MOVED_TO"},     {IN_CREATE, "IN_CREATE"},
      {IN_DELETE, "IN_DELETE"}};
  bool renamed = false;
  std::string told;
  for (const auto& [mask, on] : events) {
    if (on != name) continue;
    if (renamed) {
      for (const auto& [bit, text] : kNames)
        if (mask & bit) told += std::string(told.empty() ? "" : " ") + text;
    }
    renamed = renamed || (mask & IN_MOVED_TO);
  }
  return renamed ? told : "not renamed in";
}

// Another program watching the folder (inotify, as the program's folder
// watch does): a save over a file tells it what writing a new file and
// renaming it over the old one (`mv`) tells it, the new file renamed in
// and nothing on that name after it.
void WatchedFolder(const std::string& folder, const FileWriterUnderTest& w) {
  const std::string name = "picture" + w.extension, path = folder + "/" + name, plain = folder + "/plain";
  WriteBytes(plain, w.oldContent);
  WriteBytes(path, w.oldContent);
  FolderEvents watch(folder);
  ASSERT_TRUE(watch.Watching());
  WriteBytes(folder + "/plain.new", "new");
  ASSERT_EQ(rename((folder + "/plain.new").c_str(), plain.c_str()), 0);
  EXPECT_TRUE(w.save(path));
  const auto events = watch.Read();
  ExpectReplaced(path, w);
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const auto& event) { return event.first & IN_Q_OVERFLOW; }))
      << "the watch missed events";
  EXPECT_EQ(AfterTheRename(events, "plain"), "");
  EXPECT_EQ(AfterTheRename(events, name), AfterTheRename(events, "plain"));
}

struct NamedRow {
  const char* name;
  Row row;
};

constexpr NamedRow kRows[] = {
    {"a symlink into another folder", LinkIntoAnotherFolder},
    {"a chain of relative symlinks", RelativeLinkChain},
    {"a symlink loop", LinkLoop},
    {"a file of nobody:nogroup saved by root", FileOfAnotherOwner},
    {"an access ACL (setfacl -m u:nobody:rw)", AccessAcl},
    {"a user extended attribute", ExtendedAttribute},
    {"a hard link", HardLink},
    {"a new file in a folder with a default ACL", FolderDefaultAcl},
    {"a new file under umask 077 without /proc", UmaskWithoutProc<077>},
    {"a new file under umask 022 without /proc", UmaskWithoutProc<022>},
    {"a new file under umask 000 without /proc", UmaskWithoutProc<000>},
    {"a path of 4090 bytes in a deep folder tree", PathNearTheLimit},
    {"a file of the caller's and a new file", PlainAndNewFiles},
    {"a FIFO with a reader waiting", FifoWithAReader},
    {"a character device (a copy of /dev/null)", DeviceNode},
    {"a socket", NotWrittenInto<NotAFile::kSocket>},
    {"a folder", NotWrittenInto<NotAFile::kDirectory>},
    {"another user's file written through an ACL entry (as nobody)", AnotherUsersFileThroughAnAcl},
    {"another user's setgid file written through its group (as nobody)", AnotherUsersFileThroughTheGroup},
    {"another user's file written in place on a full disk (as nobody)", AnotherUsersFileOnAFullDisk},
    {"a planted link and an own link in a sticky folder", LinksInAStickyFolder},
    {"a file under a write lease", LeasedFile},
    {"a file of the caller's in a folder it may not write (as nobody)", OwnFileInAClosedFolder},
    {"a read-only file of the caller's (as nobody)", OwnReadOnlyFile},
    {"a link to /proc/self/fd/N and /dev/fd/N with a pipe behind it", PipeBehindProc},
    {"a link to /proc/self/fd/N with a deleted file behind it", DeletedFileBehindProc},
    {"a link to /proc/self/fd/N and /dev/fd/N with a named file behind it", NamedFileBehindProc},
    {"a folder watched with inotify while a file in it is saved over", WatchedFolder},
};

}  // namespace

bool SymlinksProtected() {
  std::ifstream in("/proc/sys/fs/protected_symlinks");
  int value = 1;
  in >> value;
  return value != 0;
}

bool RunWithSymlinksProtected(const std::function<void()>& work) {
  const std::string setting = TestDir() + "/protected_symlinks";
  std::ofstream(setting) << "1\n";
  bool ready = false;
  std::thread thread([&] {
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (mount(setting.c_str(), "/proc/sys/fs/protected_symlinks", nullptr, MS_BIND, nullptr) != 0) return;
    if (!SymlinksProtected()) return;
    ready = true;
    work();
  });
  thread.join();
  return ready;
}

bool RunWithoutProc(unsigned mask, const std::function<void()>& work) {
  bool ready = false;
  std::thread thread([&] {
    // A mount namespace takes the thread's file-system state (its umask
    // included) out of the process's shared one.
    if (unshare(CLONE_NEWNS) != 0) return;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    if (umount2("/proc", MNT_DETACH) != 0) return;
    if (access("/proc/self/status", F_OK) == 0) return;
    umask(static_cast<mode_t>(mask));
    ready = true;
    work();
  });
  thread.join();
  return ready;
}

void CheckReplacedFiles(const std::string& root, const FileWriterUnderTest& writer) {
  std::filesystem::create_directories(root);
  int n = 0;
  for (const NamedRow& row : kRows) {
    SCOPED_TRACE(row.name);
    const std::string folder = root + "/row" + std::to_string(n++);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    row.row(folder, writer);
  }
}

}  // namespace tqtest
