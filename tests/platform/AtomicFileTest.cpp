// Replacing files whole: the permission bits of new and replaced files,
// that another user watching the folder never gets to open a temporary
// file, that saving never touches the process umask other threads create
// files under, and what a replaced file keeps (the table of conditions every
// writer meets, here against the writer itself, a writer that opens the
// temporary file by its path, and the settings file).
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/statvfs.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/ProfileFile.h"
#include "support/AsNobody.h"
#include "support/NotAFile.h"
#include "support/OtherUserWatch.h"
#include "support/ReachableByOthers.h"
#include "support/ReplacedFiles.h"
#include "support/SharedTemporaryFolder.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirBits) {
  struct Case {
    mode_t mask;
    int existing;  // -1: no file yet
    mode_t expected;
  } cases[] = {
      {022, -1, 0644}, {027, -1, 0640}, {077, -1, 0600}, {002, -1, 0664}, {000, -1, 0666},
      // the bits of the replaced file carry over, whatever the umask would take off or leave
      {022, 0664, 0664}, {077, 0640, 0640}, {022, 0640, 0640}, {000, 0640, 0640}, {022, 0600, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = tqtest::TestDir() + "/mode-" + std::to_string(n++) + ".jpg";
    if (c.existing >= 0) {
      ASSERT_TRUE(platform::WriteFileAtomically(path, "old", 3));
      ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    ScopedUmask mask(c.mask);
    ASSERT_TRUE(platform::WriteFileAtomically(path, "picture", 7));
    EXPECT_EQ(ModeOf(path), c.expected) << std::oct << "umask " << c.mask << ", existing " << c.existing;
  }
}

// Another user is told of each temporary file the moment it exists. Saving
// over a file only its owner may read must leave them nothing to open and
// nothing of the new content to read, whether the data goes in through the
// writer or through a library that opens the temporary file by its name.
TEST(AtomicFile, AnotherUserWatchingTheFolderNeverOpensATemporaryFile) {
  ScopedUmask mask(022);
  const std::string folder = tqtest::TestDir() + "/watched";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string target = folder + "/page.jpg";
  ASSERT_TRUE(platform::WriteFileAtomically(target, "old", 3));
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const std::string secret = "the new page, for its owner's eyes only";
  tqtest::OtherUserWatch watch(folder, secret);
  if (!watch.Started()) GTEST_SKIP() << "watching as another user needs root";

  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    platform::AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    if (round % 2 == 0) {
      ASSERT_TRUE(file.Write(secret.data(), secret.size()));
    } else {
      FILE* byName = std::fopen(file.TemporaryPath().c_str(), "wb");
      ASSERT_NE(byName, nullptr);
      std::fwrite(secret.data(), 1, secret.size(), byName);
      ASSERT_EQ(std::fclose(byName), 0);
    }
    ASSERT_TRUE(file.Commit());
  }
  const tqtest::OtherUserWatch::Seen seen = watch.Stop();
  EXPECT_EQ(seen.created, kRounds) << "the watcher was told of every temporary file";
  EXPECT_EQ(seen.opened, 0) << "temporary files the other user opened";
  EXPECT_EQ(seen.leaked, 0) << "of them, files in which the other user read the new content";
  EXPECT_EQ(ModeOf(target), 0600u);
}

// Saving used to clear the umask for a moment to read it; a file another
// thread made in that moment came out world-writable.
TEST(AtomicFile, NamesUpToTheFileSystemsLimitAreSavedAndLeaveNothingBeside) {
  // ASCII and three-byte CJK names, at the limit and just under it.
  const std::string cjk = "\xe6\x96\x87";  // one character, three bytes
  std::string cjkName;
  while (cjkName.size() + cjk.size() <= 251) cjkName += cjk;
  for (const std::string& name : {std::string(255, 'a'), std::string(246, 'b'), cjkName + ".jpg"}) {
    const std::string folder = tqtest::TestDir() + "/long-" + std::to_string(name.size()) + name.substr(0, 1);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const char* content : {"first", "second"}) {
      ASSERT_TRUE(platform::WriteFileAtomically(folder + "/" + name, content, std::strlen(content)))
          << name.size() << ": " << std::strerror(errno);
    }
    std::vector<std::string> entries;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') entries.push_back(entry->d_name);
      }
      closedir(dir);
    }
    EXPECT_EQ(entries, std::vector<std::string>{name});
  }
}

TEST(AtomicFile, SavingLeavesTheUmaskOfOtherThreadsAlone) {
  ScopedUmask mask(022);
  const std::string folder = tqtest::TestDir() + "/umask-race";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  constexpr int kSaves = 4000;
  std::atomic<bool> saving{true};
  std::atomic<int> failedSaves{0};
  std::thread saver([&] {
    for (int i = 0; i < kSaves; ++i) {
      platform::AtomicFile file(folder + "/page" + std::to_string(i) + ".jpg");
      if (!file.Open() || !file.Write("jpeg", 4)) ++failedSaves;
      // Not committed: the temporary file goes, which keeps the folder small.
    }
    saving = false;
  });
  std::vector<mode_t> writable;
  int created = 0;
  while (saving) {
    const std::string path = folder + "/other" + std::to_string(created++ % 64);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    struct stat info {};
    fstat(fd, &info);
    close(fd);
    unlink(path.c_str());
    if (info.st_mode & 022) writable.push_back(info.st_mode & 07777);
  }
  saver.join();
  EXPECT_EQ(failedSaves, 0);
  EXPECT_TRUE(writable.empty()) << writable.size() << " of " << created << " files were group- or world-writable, "
                                << std::oct << "e.g. " << writable.front();
}

TEST(AtomicFile, AReplacedFileKeepsWhatItWasAndANewOneGetsWhatTheFolderGives) {
  const tqtest::FileWriterUnderTest writer{".jpg", "old", [](const std::string& path) {
    return platform::WriteFileAtomically(path, "picture", 7);
  }};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/stream", writer);
  // A link to itself is told as a loop, before anything is made.
  const std::string loop = tqtest::TestDir() + "/loop.jpg";
  ASSERT_EQ(symlink("loop.jpg", loop.c_str()), 0);
  platform::AtomicFile file(loop);
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(errno, ELOOP);
}

// Libraries that write by name (the PDF printer, FFmpeg) get a path they
// can open however long the target's path is.
TEST(AtomicFile, AWriterThatOpensTheTemporaryFileByItsPathMeetsTheSameConditions) {
  const tqtest::FileWriterUnderTest writer{".pdf", "old", [](const std::string& path) {
    platform::AtomicFile file(path, {}, platform::AtomicFile::Writes::kAnywhere);
    if (!file.Open()) return false;
    FILE* byName = std::fopen(file.TemporaryPath().c_str(), "wb");
    if (!byName) return false;
    std::fputs("%PDF-1.4 new", byName);
    return std::fclose(byName) == 0 && file.Commit();
  }};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/by-path", writer);
}

TEST(AtomicFile, TheSettingsFileMeetsTheSameConditions) {
  // A settings file is read before it is written: what is no file to read
  // is left alone.
  const tqtest::FileWriterUnderTest writer{".ini", "[Capture]\nQuality=80\n",
                                           [](const std::string& path) {
                                             return platform::WriteProfileString(L"Capture", L"Folder",
                                                                                 L"/home/scans", path);
                                           },
                                           false};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/settings", writer);
}

// Where the save cannot go ahead, Open() tells the reason `open(path,
// O_WRONLY)` gives on the same path, never one of its own.
TEST(AtomicFile, AFailedOpenTellsTheReasonOpenGives) {
  const std::string folder = tqtest::TestDir() + "/reasons";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const auto plainOpen = [](const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
  };
  const auto ours = [](const std::string& path, platform::AtomicFile::Writes writes) {
    platform::AtomicFile file(path, {}, writes);
    return file.Open() ? 0 : errno;
  };
  for (const auto writes : {platform::AtomicFile::Writes::kInOrder, platform::AtomicFile::Writes::kAnywhere}) {
    SCOPED_TRACE(writes == platform::AtomicFile::Writes::kInOrder ? "in order" : "anywhere");
    for (const tqtest::NotAFile kind : {tqtest::NotAFile::kSocket, tqtest::NotAFile::kDirectory}) {
      const std::string path = folder + "/" + tqtest::NameOf(kind);
      ASSERT_TRUE(tqtest::PlaceNotAFile(kind, path));
      const int plain = plainOpen(path);
      EXPECT_EQ(plain, kind == tqtest::NotAFile::kSocket ? ENXIO : EISDIR);
      EXPECT_EQ(ours(path, writes), plain) << tqtest::NameOf(kind);
    }
  }
  if (geteuid() != 0) GTEST_SKIP() << "another user's rows need root";
  // Not the caller's to write.
  const std::string readOnly = folder + "/read-only.jpg";
  ASSERT_TRUE(platform::WriteFileAtomically(readOnly, "old", 3));
  ASSERT_EQ(chmod(readOnly.c_str(), 0644), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  int plain = 0, saved = 0;
  {
    const tqtest::ReachableByOthers reach(folder);
    tqtest::AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    plain = plainOpen(readOnly);
    saved = ours(readOnly, platform::AtomicFile::Writes::kInOrder);
  }
  EXPECT_EQ(plain, EACCES);
  EXPECT_EQ(saved, plain);
  // The caller's own files in a folder it may not write: a writable one is
  // opened, a read-only one refused, a new one refused as open(O_CREAT)
  // refuses it.
  const std::string closed = folder + "/closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
  for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"/writable.jpg", 0644}, {"/read-only.jpg", 0444}}) {
    ASSERT_TRUE(platform::WriteFileAtomically(closed + name, "old", 3));
    ASSERT_EQ(chown((closed + name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((closed + name).c_str(), mode), 0);
  }
  const auto plainCreate = [](const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    close(fd);
    return 0;
  };
  {
    const tqtest::SharedTemporaryFolder temporary;
    const tqtest::ReachableByOthers reach(closed);
    tqtest::AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    for (const auto writes : {platform::AtomicFile::Writes::kInOrder, platform::AtomicFile::Writes::kAnywhere}) {
      SCOPED_TRACE(writes == platform::AtomicFile::Writes::kInOrder ? "in order" : "anywhere");
      EXPECT_EQ(plainOpen(closed + "/writable.jpg"), 0);
      EXPECT_EQ(ours(closed + "/writable.jpg", writes), 0);
      EXPECT_EQ(plainOpen(closed + "/read-only.jpg"), EACCES);
      EXPECT_EQ(ours(closed + "/read-only.jpg", writes), EACCES);
      EXPECT_EQ(plainCreate(closed + "/new.jpg"), EACCES);
      EXPECT_EQ(ours(closed + "/new.jpg", writes), EACCES);
    }
  }
  // A link another user planted in a sticky folder, where the kernel
  // protects such links.
  const std::string sticky = folder + "/sticky", planted = sticky + "/planted.jpg";
  ASSERT_EQ(mkdir(sticky.c_str(), 01777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(symlink(readOnly.c_str(), planted.c_str()), 0);
  ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  if (tqtest::SymlinksProtected()) {
    EXPECT_EQ(plainOpen(planted), EACCES);
    EXPECT_EQ(ours(planted, platform::AtomicFile::Writes::kInOrder), EACCES);
  } else {
    EXPECT_EQ(plainOpen(planted), 0);
    EXPECT_EQ(ours(planted, platform::AtomicFile::Writes::kInOrder), 0);
    int refused = 0;
    ASSERT_TRUE(tqtest::RunWithSymlinksProtected([&] { refused = ours(planted, platform::AtomicFile::Writes::kInOrder); }));
    EXPECT_EQ(refused, EACCES);
  }
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another user's file written in place (the caller may not give a
// replacement its owner): the room for the new content is taken before the
// old content is touched, so a disk that holds the new content once but not
// twice fails with the old content whole; with room, the file is the new
// content exactly, longer or shorter than the old, and still the other
// user's.
TEST(AtomicFile, WritingInPlaceTakesTheRoomBeforeTheOldContentIsTouched) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file, a mount and saving as nobody need root";
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  tqtest::SmallDisk disk(128 * page);
  if (!disk.mounted()) GTEST_SKIP() << disk.error();
  ASSERT_EQ(chown(disk.path().c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(disk.path().c_str(), 02775), 0);
  const std::string path = disk.path() + "/page.tif", filler = disk.path() + "/filler";
  const std::string old(page, 'o'), longer(40 * page, 'n'), shorter = "short";
  std::ofstream(path, std::ios::binary) << old;
  ASSERT_EQ(chown(path.c_str(), 4321, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // Room for 50 pages: the temporary file's 40 fit, the target's 39 more do not.
  struct statvfs room {};
  ASSERT_EQ(statvfs(disk.path().c_str(), &room), 0);
  const size_t free = room.f_bavail * room.f_frsize;
  ASSERT_GT(free, 50 * page);
  std::ofstream(filler, std::ios::binary) << std::string(free - 50 * page, 'f');
  const tqtest::ReachableByOthers reach(disk.path());
  const auto save = [&](const std::string& content) {
    tqtest::AsNobody nobody;
    EXPECT_TRUE(nobody.Active());
    platform::AtomicFile file(path);
    const bool saved = file.Open() && file.Write(content.data(), content.size()) && file.Commit();
    return saved ? 0 : errno;
  };
  EXPECT_EQ(save(longer), ENOSPC);
  EXPECT_EQ(ContentOf(path), old) << "the old content whole";
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"filler", "page.tif"}));
  ASSERT_EQ(unlink(filler.c_str()), 0);
  for (const std::string* content : {&longer, &shorter}) {
    EXPECT_EQ(save(*content), 0);
    EXPECT_EQ(ContentOf(path), *content);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 4321u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
  }
}

// A FIFO whose reader reads a byte and goes: the save fails with EPIPE, as
// a shell's redirection does where SIGPIPE is ignored, and the process
// lives on (SIGPIPE would end it), with no signal left pending.
TEST(AtomicFile, AFifoWhoseReaderLeavesFailsTheSaveAndNotTheProcess) {
  const std::string path = tqtest::TestDir() + "/leaving-reader";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string content(1 << 20, 'p');
  for (const auto writes : {platform::AtomicFile::Writes::kInOrder, platform::AtomicFile::Writes::kAnywhere}) {
    SCOPED_TRACE(writes == platform::AtomicFile::Writes::kInOrder ? "in order" : "anywhere");
    std::thread reader([&] {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      char byte;
      if (fd >= 0 && read(fd, &byte, 1) < 0) std::perror("read");
      if (fd >= 0) close(fd);
    });
    platform::AtomicFile file(path, {}, writes);
    const bool opened = file.Open();
    const bool saved = opened && file.Write(content.data(), content.size()) && file.Commit();
    const int error = errno;
    reader.join();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EPIPE);
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
  }
}

}  // namespace
