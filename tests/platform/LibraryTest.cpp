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
#include "support/LoadedBytes.h"
#include "support/NotAFile.h"
#include "support/TestEnv.h"
#include "support/VendorLayouts.h"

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

// What one child makes of `library` opened once by `how` ("loader":
// SharedLibrary, "dlopen": a plain dlopen): "<loaded> <answer> <sibling>"
// (see PlatformChild.cpp), or why the child gave none. Run in a mount
// namespace without /proc when `withoutProc`.
std::string OpenedInChild(const char* how, const tqtest::LaidOutVendor& laid, bool withoutProc = false) {
  const std::string report = tqtest::TestDir() + "/opened-report";
  std::filesystem::remove(report);
  const std::string child = tqtest::BinDir() + "/tq_platform_child";
  const std::string searched = "LD_LIBRARY_PATH=" + laid.libraryPath;
  if (withoutProc) {
    const platform::ProgramResult run = platform::RunProgram(
        {"unshare", "-m", "sh", "-c",
         "umount -l /proc && test ! -e /proc/self && exec env \"$1\" \"$0\" open-by \"$2\" \"$3\" \"$4\"", child,
         laid.libraryPath.empty() ? "TQ_NO_SEARCH=" : searched, how, laid.library, report},
        1024, 60000);
    if (!run.exited || run.exitCode != 0) return "child ended with " + std::to_string(run.exitCode);
    return platformtest::ReadFile(report);
  }
  std::vector<std::string> environment;
  if (!laid.libraryPath.empty()) environment.push_back(searched);
  const pid_t pid = platformtest::StartHelper("tq_platform_child", {"open-by", how, laid.library, report}, environment);
  int status = 0;
  if (pid <= 0) return "no child";
  if (!platformtest::ExitsWithin(pid, 60, status)) return "the load waits";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended with status " + std::to_string(status);
  return platformtest::ReadFile(report);
}

// A vendor library in each layout vendors ship: the loader loads it as a
// plain dlopen of the same path does, with what it needs found and its own
// file known to it (the fixture answers 42 through the front; a front that
// found its sibling through dladdr answers 7).
TEST(LibraryTest, VendorLayoutsLoadAsAPlainDlopenLoadsThem) {
  const std::string vendor = tqtest::BinDir() + "/libtqplatformfixture.so";
  int row = 0;
  for (const tqtest::VendorLayout layout : tqtest::AllVendorLayouts()) {
    const std::string folder = tqtest::TestDir() + "/layout-" + std::to_string(row++);
    const tqtest::LaidOutVendor laid = tqtest::LayOutVendor(layout, vendor, folder, "libvendor.so");
    const std::string expected = OpenedInChild("dlopen", laid);
    EXPECT_EQ(expected, layout == tqtest::VendorLayout::kBeside ? "1 42 7" : "1 42 0")
        << tqtest::LayoutName(layout) << ": the layout itself is not what it should be";
    EXPECT_EQ(OpenedInChild("loader", laid), expected) << tqtest::LayoutName(layout);
  }
}

// Whatever is put at the library's path between loads (a FIFO, folder,
// socket, device, a copy cut short, or the library again) is refused or
// loaded whole: no load waits on the FIFO or maps the cut copy (which would
// end the child with SIGBUS). The check guards against such accidents; a
// swap in the moment between the check and the loader's own open is not
// defended (see Library.h).
TEST(LibraryTest, WhatReplacesALibraryBetweenLoadsIsRefusedOrLoadedWhole) {
  const std::string pristine = CopyInto("swapped", tqtest::BinDir() + "/libtqplatformfixture.so");
  const std::string folder = std::filesystem::path(pristine).parent_path().string();
  const std::string cut = folder + "/cut.so", path = folder + "/libvendor.so";
  // Cut within what the loader maps (the rest of the file is symbols).
  std::filesystem::copy_file(pristine, cut);
  std::filesystem::resize_file(cut, tqtest::LoadedBytes(pristine) / 2);
  const tqtest::LaidOutVendor laid{path, {}};
  for (int round = 0; round < 2; ++round) {
    for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile) {
      ASSERT_TRUE(tqtest::PlaceNotAFile(kind, path)) << tqtest::NameOf(kind);
      EXPECT_EQ(OpenedInChild("loader", laid), "0 0 0") << tqtest::NameOf(kind);
    }
    const auto renameOver = [&](const std::string& file) {
      const std::string spare = path + ".new";
      std::filesystem::remove(spare);
      std::filesystem::copy_file(file, spare);
      std::filesystem::remove_all(path);
      std::filesystem::rename(spare, path);
    };
    renameOver(cut);
    EXPECT_EQ(OpenedInChild("loader", laid), "0 0 0") << "cut short";
    renameOver(pristine);
    EXPECT_EQ(OpenedInChild("loader", laid), "1 42 0") << "the library again";
  }
}

// Where /proc is not mounted (a mount namespace without it), every layout
// loads as a plain dlopen loads it there.
TEST(LibraryTest, WithoutProcVendorLayoutsLoadAsAPlainDlopenLoadsThem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Their runtimes read the process's memory map and threads from /proc:
  // LeakSanitizer's check at exit fails without it, ThreadSanitizer's start.
  GTEST_SKIP() << "the sanitizers' runtimes need /proc";
#endif
  const std::string vendor = tqtest::BinDir() + "/libtqplatformfixture.so";
  int row = 0;
  for (const tqtest::VendorLayout layout : tqtest::AllVendorLayouts()) {
    const std::string folder = tqtest::TestDir() + "/no-proc-" + std::to_string(row++);
    const tqtest::LaidOutVendor laid = tqtest::LayOutVendor(layout, vendor, folder, "libvendor.so");
    const std::string expected = OpenedInChild("dlopen", laid, true);
    EXPECT_EQ(expected, layout == tqtest::VendorLayout::kBeside ? "1 42 7" : "1 42 0") << tqtest::LayoutName(layout);
    EXPECT_EQ(OpenedInChild("loader", laid, true), expected) << tqtest::LayoutName(layout);
  }
}

// A library finds a library of its own folder that its run path names by
// "$ORIGIN"; its code knows the path it came from.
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
// its own file holds.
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
