#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/Library.h"
#include "platform/ModulePath.h"
#include "platform/Spawn.h"
#include "support/PathSwapper.h"
#include "support/TestEnv.h"

using namespace platform;

namespace {

TEST(LibraryTest, WindowsLibraryNamesMapToSharedObjectsInTheSameFolder) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"/opt/tq/zvCapacitiveAlg.dll", "/opt/tq/libzvCapacitiveAlg.so"},
      {"/opt/tq/Sub/termb.DLL", "/opt/tq/Sub/libtermb.so"},
      {"/opt/tq/libzkfp.dll", "/opt/tq/libzkfp.so"},
      {"/opt/tq/libready.so", "/opt/tq/libready.so"},
      {"mcu_Sign", "libmcu_Sign.so"},
      {"/opt/tq/", "/opt/tq/"},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryFileName(c.name), c.file) << c.name;
}

TEST(LibraryTest, LoadsByMappedNameAndResolvesEntryPoints) {
  SharedLibrary library;
  ASSERT_TRUE(library.Open(LibraryFileName(tqtest::BinDir() + "/tqplatformfixture.dll"))) << library.Error();
  auto answer = library.Resolve<int (*)()>("TqFixtureAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library.Symbol("NoSuchEntry"), nullptr);
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(answer)), tqtest::BinDir() + "/libtqplatformfixture.so");

  SharedLibrary moved = std::move(library);
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST(LibraryTest, MissingLibrariesFailWithAReason) {
  SharedLibrary library;
  EXPECT_FALSE(library.Open(tqtest::BinDir() + "/libtq-not-there.so"));
  EXPECT_FALSE(library.Error().empty());
  EXPECT_EQ(library.Symbol("TqFixtureAnswer"), nullptr);
}

std::vector<std::string> g_reported;
void Keep(const std::string& text) { g_reported.push_back(text); }

TEST(LibraryTest, LibrariesLoadedAtFirstUseReportWhatIsMissing) {
  g_reported.clear();
  SetLibraryFailureSink(Keep);
  EXPECT_EQ(OpenProcessLibrary((tqtest::BinDir() + "/libtq-not-there.so").c_str()), nullptr);
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_NE(g_reported[0].find("libtq-not-there.so"), std::string::npos) << g_reported[0];

  const std::string file = tqtest::BinDir() + "/libtqplatformfixture.so";
  const SharedLibrary* library = OpenProcessLibrary(file.c_str());
  ASSERT_NE(library, nullptr);
  int (*answer)() = nullptr;
  EXPECT_TRUE(ResolveRequired(*library, "libtqplatformfixture.so", "TqFixtureAnswer", answer));
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(g_reported.size(), 1u);
  EXPECT_FALSE(ResolveRequired(*library, "libtqplatformfixture.so", "NoSuchEntry", answer));
  ASSERT_EQ(g_reported.size(), 2u);
  EXPECT_EQ(g_reported[1], "libtqplatformfixture.so: no entry point NoSuchEntry");
  SetLibraryFailureSink(nullptr);
  delete library;
}

// A copy of `file` in <test dir>/<folder>, which is made as needed.
std::string CopyInto(const std::string& folder, const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path into = fs::path(tqtest::TestDir()) / folder;
  fs::create_directories(into);
  const fs::path copy = into / fs::path(file).filename();
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// The library is swapped for a FIFO, a copy cut short and itself again, over
// and over, while a child loads it round after round: every load ends, and
// what is loaded is the file checked (a cut copy mapped would end the child
// with SIGBUS).
TEST(LibraryTest, WhatIsCheckedIsWhatIsLoadedWhileTheFileIsSwapped) {
  const std::string pristine = CopyInto("swapped", tqtest::BinDir() + "/libtqplatformfixture.so");
  const std::string folder = std::filesystem::path(pristine).parent_path().string();
  const std::string cut = folder + "/cut.so", path = folder + "/libvendor.so", report = folder + "/report";
  ASSERT_TRUE(tqtest::WriteCutCopy(pristine, cut));
  ASSERT_EQ(link(pristine.c_str(), path.c_str()), 0);
  constexpr int kRounds = 400;
  {
    const tqtest::PathSwapper swapper(path, {tqtest::MakeFifo(), tqtest::MakeHardLink(cut), tqtest::MakeHardLink(pristine)});
    const pid_t child = platformtest::StartChild({"load", path, std::to_string(kRounds), report});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(platformtest::ExitsWithin(child, 120, status)) << "a load waits on the FIFO";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": what was loaded was not checked";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(swapper.Swaps(), 0);
  }
  int loaded = -1, refused = -1, wrong = -1;
  ASSERT_EQ(std::sscanf(platformtest::ReadFile(report).c_str(), "%d %d %d", &loaded, &refused, &wrong), 3);
  EXPECT_GE(loaded + refused, kRounds);
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(wrong, 0);
}

// Where /proc is not mounted (a mount namespace without it), no descriptor
// can be named to the loader: the library checked is loaded by its path.
TEST(LibraryTest, WithoutProcALibraryStillLoads) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Their runtimes read the process's memory map and threads from /proc:
  // LeakSanitizer's check at exit fails without it, ThreadSanitizer's start.
  GTEST_SKIP() << "the sanitizers' runtimes need /proc";
#endif
  const std::string library = CopyInto("no-proc", tqtest::BinDir() + "/libtqplatformfixture.so");
  const std::string report = tqtest::TestDir() + "/no-proc/report";
  const platform::ProgramResult run = platform::RunProgram(
      {"unshare", "-m", "sh", "-c", "umount -l /proc && test ! -e /proc/self && exec \"$0\" load \"$1\" 3 \"$2\"",
       tqtest::BinDir() + "/tq_platform_child", library, report},
      1024, 60000);
  ASSERT_TRUE(run.exited && run.exitCode == 0) << "exit " << run.exitCode;
  EXPECT_EQ(platformtest::ReadFile(report), "3 0 0");
}

// Loaded through its descriptor, a library finds a library of its own folder
// that its run path names by "$ORIGIN"; its code knows the path it came from.
TEST(LibraryTest, ALibraryFindsWhatItsRunPathNamesInItsOwnFolder) {
  const std::string dependency = CopyInto("vendor", TQ_ORIGIN_FIXTURES "/libtqplatformfixture_dep.so");
  const std::string needing = CopyInto("vendor", TQ_ORIGIN_FIXTURES "/libtqplatformfixture_origin.so");
  SharedLibrary library;
  ASSERT_TRUE(library.Open(needing)) << library.Error();
  const auto answer = library.Resolve<int (*)()>("TqFixtureAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 107);
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(answer)), needing);
  library.Close();
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(library.Open(needing)) << "again after closing: " << library.Error();
}

// One library kept in the process and another loaded after it: each is what
// its own file holds (a descriptor number given up while the loader still
// knew the first library by it would hand that one out again).
TEST(LibraryTest, ALibraryKeptLoadedIsNeverHandedOutForAnother) {
  const std::string kept = CopyInto("kept", tqtest::BinDir() + "/libtqplatformfixture.so");
  const std::string other = CopyInto("kept", TQ_ORIGIN_FIXTURES "/libtqplatformfixture_dep.so");
  for (int round = 0; round < 3; ++round) {
    SharedLibrary first;
    ASSERT_TRUE(first.Open(kept)) << first.Error();
    first.KeepLoaded();
    first.Close();
    SharedLibrary second;
    ASSERT_TRUE(second.Open(other)) << second.Error();
    EXPECT_NE(second.Symbol("TqFixtureDependencyAnswer"), nullptr) << "round " << round;
    EXPECT_EQ(second.Symbol("TqFixtureAnswer"), nullptr) << "round " << round;
  }
}

TEST(ModulePathTest, TheProgramAndFoldersOfPaths) {
  static int inProgram = 0;
  EXPECT_EQ(ModulePathOf(&inProgram), ProgramPath());
  EXPECT_EQ(FolderOf("/opt/tq/libTqBase.so"), "/opt/tq/");
  EXPECT_EQ(FolderOf("/libTqBase.so"), "/");
  EXPECT_EQ(FolderOf("libTqBase.so"), "");
}

}  // namespace
