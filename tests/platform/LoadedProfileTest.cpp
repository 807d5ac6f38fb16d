// A settings file read once for many reads and writes: changes reach the
// file together, and a copy never outlives the file it was read from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "ChildProcess.h"
#include "platform/LoadedProfile.h"
#include "support/TestEnv.h"

using namespace platform;
using platformtest::ReadFile;

namespace {

std::string PathFor(const char* name) { return tqtest::TestDir() + "/" + name + ".ini"; }

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ino_t InodeOf(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(LoadedProfile, ChangesReachTheFileOnlyWhenSavedAndThenInOneReplacement) {
  const std::string path = PathFor("batch");
  Put(path, "; kept\n[S]\nk=1\nunknown=x\n");
  const ino_t before = InodeOf(path);
  LoadedProfile profile = LoadedProfile::Load(path);
  ASSERT_TRUE(profile.Change(L"S", L"k", L"2"));
  ASSERT_TRUE(profile.Change(L"T", L"n", L"中文"));
  ASSERT_TRUE(profile.Change(L"S", L"unknown", nullptr));
  EXPECT_FALSE(profile.Change(L"S", L"a=b", L"1"));
  EXPECT_EQ(profile.FindEntry(L"t", L"N")->Value(), L"中文") << "reads see the changes before they are saved";
  EXPECT_EQ(ReadFile(path), "; kept\n[S]\nk=1\nunknown=x\n");
  EXPECT_EQ(InodeOf(path), before);
  ASSERT_TRUE(profile.Save());
  EXPECT_EQ(ReadFile(path), "; kept\n[S]\nk=2\n\n[T]\nn=中文\n");
  EXPECT_NE(InodeOf(path), before) << "written in place instead of replaced";
  EXPECT_TRUE(profile.IsCurrent()) << "its own write is what it holds";
}

// Two writes within one tick of the file system's clock leave the same size
// and time; the copy must not be taken for the file's content all the same.
TEST(LoadedProfile, AFileRewrittenInPlaceIsSeenEvenWithItsSizeAndTimeUnchanged) {
  const std::string path = PathFor("rewritten");
  Put(path, "[S]\nk=1\n");
  LoadedProfile profile = LoadedProfile::Load(path);
  EXPECT_TRUE(profile.IsCurrent());
  struct stat read{};
  ASSERT_EQ(stat(path.c_str(), &read), 0);
  Put(path, "[S]\nk=2\n");
  const timespec times[2] = {read.st_atim, read.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(profile.IsCurrent());
  EXPECT_EQ(LoadedProfile::Load(path).FindEntry(L"S", L"k")->Value(), L"2");

  // A file last written long before it was read: a later write shows in its time.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  LoadedProfile settled = LoadedProfile::Load(path);
  EXPECT_TRUE(settled.IsCurrent());
  Put(path, "[S]\nk=3\n");
  EXPECT_FALSE(settled.IsCurrent());
}

}  // namespace
