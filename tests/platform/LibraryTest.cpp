#include <gtest/gtest.h>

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

TEST(ModulePathTest, TheProgramAndFoldersOfPaths) {
  static int inProgram = 0;
  EXPECT_EQ(ModulePathOf(&inProgram), ProgramPath());
  EXPECT_EQ(FolderOf("/opt/tq/libTqBase.so"), "/opt/tq/");
  EXPECT_EQ(FolderOf("/libTqBase.so"), "/");
  EXPECT_EQ(FolderOf("libTqBase.so"), "");
}

}  // namespace
