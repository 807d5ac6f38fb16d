// Replacing files whole: the permission bits of new and replaced files,
// that another user watching the folder never gets to open a temporary
// file, that saving never touches the process umask other threads create
// files under, and what a replaced file keeps (the table of conditions every
// writer meets, here against the writer itself, a writer that opens the
// temporary file by its path, and the settings file).
#include <gtest/gtest.h>

#include <atomic>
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
#include "support/OtherUserWatch.h"
#include "support/ReplacedFiles.h"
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
    platform::AtomicFile file(path);
    if (!file.Open()) return false;
    FILE* byName = std::fopen(file.TemporaryPath().c_str(), "wb");
    if (!byName) return false;
    std::fputs("%PDF-1.4 new", byName);
    return std::fclose(byName) == 0 && file.Commit();
  }};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/by-path", writer);
}

TEST(AtomicFile, TheSettingsFileMeetsTheSameConditions) {
  const tqtest::FileWriterUnderTest writer{".ini", "[Capture]\nQuality=80\n", [](const std::string& path) {
    return platform::WriteProfileString(L"Capture", L"Folder", L"/home/scans", path);
  }};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/settings", writer);
}

}  // namespace
