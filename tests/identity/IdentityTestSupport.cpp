/*
 * Lays out, for each reader family, a folder of symbolic links to the built fake vendor libraries
 * and the fake decoder. It then writes a TqBase.ini whose sections point the SDK at those folders
 * and send its "Description" log to a file. LayOutLibraries picks a layout per family, moves to a
 * new generation of folders, and lets LayOut create each family's links and append its section.
 * VendorLibraryPath rebuilds a path from the current generation, so it matches only the last
 * layout. IdentityTest resets the fakes, calls the overridable Layouts and then starts the SDK;
 * TearDown stops the SDK before resetting the fakes again.
 */
#include "IdentityTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ch9326/FakeCh9326.h"
#include "crt288x/FakeCrt288x.h"
#include "identity/CardParse.h"
#include "sdtapi/FakeSdtapi.h"
#include "support/TestEnv.h"
#include "termb_idreader/FakeTermbIdReader.h"
#include "wltrs/FakeWltRs.h"
#include "zovuderi/FakeZOvuderi.h"

namespace fs = std::filesystem;

namespace idtest {
namespace {

// Per family: the ini section, the subfolder of the section folder that holds the libraries (empty
// for sdtapi, so its libraries sit in the section folder itself), the folder of the built fake,
// the file name the loader looks for, and whether a libWltRS.so decoder goes beside it.
struct FamilyFiles {
  const char* section;
  const char* subFolder;
  const char* fakeFolder;
  const char* library;
  bool decoder;
};

// The switch covers every enumerator, so the empty record at the end is reached only for a value
// outside the enum.
FamilyFiles FilesOf(Family family) {
  switch (family) {
    case Family::kSdtapi: return {"IdReaderMgr", "", "sdtapi", "libsdtapi.so", true};
    case Family::kZOvuderi: return {"IdReaderMgr2", "idreader2", "zovuderi", "libZOvuderi.so", true};
    case Family::kTermb: return {"IdReaderMgr3", "idreader3", "termb-idreader", "libtermb.so", false};
    case Family::kCh9326: return {"IdReaderMgr4", "idreader4", "ch9326", "libCH9326DLL.so", true};
    case Family::kCrt288x: return {"IdReaderMgr5", "idreader5", "crt288x", "libCRT288x_Drv.so", true};
  }
  return {};
}

// For example, Fake("wltrs", "libWltRS.so") gives BinDir()/fakes/wltrs/libWltRS.so.
std::string Fake(const std::string& folder, const std::string& file) {
  return tqtest::BinDir() + "/fakes/" + folder + "/" + file;
}

// Each family gets a library folder of its own, so that a layout of one
// never shows in another, and each layout new folders: the loader takes a
// path it has loaded before for the library already there, whatever the
// folder holds now.
int g_generation = 0;

// For generation 3 and kZOvuderi this is TestDir()/lib3/IdReaderMgr2/. The ini's LibPath gets this
// folder, not the subfolder.
std::string LibraryBase(const FamilyFiles& files) {
  return tqtest::TestDir() + "/lib" + std::to_string(g_generation) + "/" + files.section + "/";
}

// kMissing links no vendor library, and kBareVendor links libbare.so under the vendor's file name.
// Decoder layouts apply only to families with decoder set, so kTermb never gets a libWltRS.so.
void LayOut(Family family, Layout layout, std::ostream& ini) {
  const FamilyFiles files = FilesOf(family);
  const std::string base = LibraryBase(files);
  const std::string folder = base + files.subFolder;
  fs::create_directories(folder);
  // create_symlink throws if the link already exists, so this depends on the folder being new for
  // the current generation.
  if (layout == Layout::kBareVendor) fs::create_symlink(Fake("bare", "libbare.so"), folder + "/" + files.library);
  else if (layout != Layout::kMissing)
    fs::create_symlink(Fake(files.fakeFolder, files.library), folder + "/" + files.library);
  if (files.decoder) {
    if (layout == Layout::kBareDecoder) fs::create_symlink(Fake("bare", "libbare.so"), folder + "/libWltRS.so");
    else if (layout != Layout::kMissingDecoder) fs::create_symlink(Fake("wltrs", "libWltRS.so"), folder + "/libWltRS.so");
  }
  ini << "[" << files.section << "]\nLibPath=" << base << "\n";
}

}  // namespace

// Every family starts at kPresent and the named pairs override it, with a later duplicate winning.
// std::map walks the families in enum order, so the ini sections appear in that order.
void LayOutLibraries(std::initializer_list<std::pair<Family, Layout>> layouts) {
  std::map<Family, Layout> chosen;
  for (Family family : {Family::kSdtapi, Family::kZOvuderi, Family::kTermb, Family::kCh9326, Family::kCrt288x})
    chosen[family] = Layout::kPresent;
  for (const auto& [family, layout] : layouts) chosen[family] = layout;
  ++g_generation;
  std::ostringstream ini;
  ini << "[Sdk]\nLogName=Description\nLogPathName=" << LogPath() << "\n";
  for (const auto& [family, layout] : chosen) LayOut(family, layout, ini);
  // The whole ini, with [Sdk] first, replaces TqBase.ini on each call.
  const std::string cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  fs::create_directories(cfg);
  std::ofstream(cfg + "/TqBase.ini") << ini.str();
}

// For sdtapi, with its empty subfolder, this is lib<n>/IdReaderMgr/libsdtapi.so, with no extra
// slash.
std::string VendorLibraryPath(Family family) {
  const FamilyFiles files = FilesOf(family);
  const std::string sub = files.subFolder;
  return LibraryBase(files) + (sub.empty() ? "" : sub + "/") + files.library;
}

std::string LogPath() { return tqtest::TestDir() + "/sdk.log"; }

std::string LogText() {
  std::ifstream file(LogPath());
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The error_code overload makes a missing or unreadable folder give an empty list instead of
// throwing. The names come in directory order, which is unspecified.
std::vector<std::string> CardFolderFiles() {
  std::vector<std::string> names;
  const std::string folder = tq::CardFileFolder();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string TestSubFolder(const std::string& name) {
  const std::string folder = tqtest::TestDir() + "/" + name;
  fs::create_directories(folder);
  return folder;
}

void ResetFakes() {
  FakeSdt_Reset();
  FakeHd_Reset();
  FakeTermb_Reset();
  FakeCh_Reset();
  FakeCrt_Reset();
  FakeWlt_Reset();
}

// The ini must be written before TqInitSdk, which loads the libraries it names. A failed ASSERT
// here ends SetUp, and gtest then skips the test body.
void IdentityTest::SetUp() {
  ResetFakes();
  Layouts();
  ASSERT_EQ(TqInitSdk(), TQ_OK);
}

// The SDK is stopped first, so it no longer calls into the fakes while their state is being
// cleared.
void IdentityTest::TearDown() {
  TqDeinitSdk();
  ResetFakes();
}

}  // namespace idtest
