#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Library.h"
#include "platform/ModulePath.h"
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

TEST(ModulePathTest, TheProgramAndFoldersOfPaths) {
  static int inProgram = 0;
  EXPECT_EQ(ModulePathOf(&inProgram), ProgramPath());
  EXPECT_EQ(FolderOf("/opt/tq/libTqBase.so"), "/opt/tq/");
  EXPECT_EQ(FolderOf("/libTqBase.so"), "/");
  EXPECT_EQ(FolderOf("libTqBase.so"), "");
}

}  // namespace
