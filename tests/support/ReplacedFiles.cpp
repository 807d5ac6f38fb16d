#include "support/ReplacedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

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
};

}  // namespace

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
