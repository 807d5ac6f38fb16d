/*
 * Tests where the config, temp, documents and runtime folders come from. Each case sets
 * environment variables through ScopedEnv, which puts the old values back when its scope ends.
 * Documents are looked up through a fake xdg-user-dir placed first in PATH.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/KnownFolders.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Records the old value only if one exists, so the destructor can tell an unset variable from
    // an empty one.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    // A null value unsets the variable for the scope.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A stand-in for xdg-user-dir, first in PATH, that prints `answer`.
std::string FakeUserDirTool(const std::string& answer) {
  const std::string folder = tqtest::TestDir() + "/fakebin";
  std::filesystem::create_directories(folder);
  const std::string tool = folder + "/xdg-user-dir";
  // The script answers only when asked for DOCUMENTS and prints nothing for any other name.
  std::ofstream(tool) << "#!/bin/sh\n[ \"$1\" = DOCUMENTS ] && printf '%s\\n' '" << answer << "'\n";
  chmod(tool.c_str(), 0755);
  return folder;
}

TEST(KnownFoldersTest, ConfigAndTempFollowTheEnvironmentWhenItNamesAbsolutePaths) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg/here/");
    // The trailing slash is dropped from the config folder.
    EXPECT_EQ(ConfigFolder(), "/cfg/here");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
    // A relative value is ignored in favour of HOME plus /.config.
    EXPECT_EQ(ConfigFolder(), "/home/someone/.config");
  }
  {
    ScopedEnv temp("TMPDIR", "/scratch//");
    // The temp folder ends in exactly one slash: "/scratch//" becomes "/scratch/".
    EXPECT_EQ(TempFolder(), "/scratch/");
  }
  {
    ScopedEnv temp("TMPDIR", nullptr);
    EXPECT_EQ(TempFolder(), "/tmp/");
  }
}

TEST(KnownFoldersTest, DocumentsComeFromTheUserDirToolElseHomeDocuments) {
  const std::string home = tqtest::TestDir();
  ScopedEnv homeEnv("HOME", home.c_str());
  {
    ScopedEnv path("PATH", FakeUserDirTool("/data/My Papers").c_str());
    EXPECT_EQ(DocumentsFolder(), "/data/My Papers");
  }
  {
    // The tool answers with the home folder when no documents folder is set.
    ScopedEnv path("PATH", FakeUserDirTool(home).c_str());
    EXPECT_EQ(DocumentsFolder(), home + "/Documents");
  }
  {
    ScopedEnv path("PATH", "/nonexistent");
    EXPECT_EQ(DocumentsFolder(), home + "/Documents");
  }
}

TEST(KnownFoldersTest, RuntimeFolderFallsBackToAPrivateFolderUnderTemp) {
  const std::string temp = tqtest::TestDir() + "/rt-tmp";
  std::filesystem::create_directories(temp);
  ScopedEnv tempEnv("TMPDIR", temp.c_str());
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", tqtest::TestDir().c_str());
    EXPECT_EQ(RuntimeFolder(), tqtest::TestDir());
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // Fallback is <TMPDIR>/tq-<uid>, created with mode 0700.
  const std::string expected = temp + "/tq-" + std::to_string(getuid());
  EXPECT_EQ(RuntimeFolder(), expected);
  struct stat info{};
  ASSERT_EQ(stat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder of that name that others may enter is not used.
  chmod(expected.c_str(), 0755);
  // Once others may enter the folder, the result is empty instead of that path.
  EXPECT_EQ(RuntimeFolder(), "");
}

}  // namespace
