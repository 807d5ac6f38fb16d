#pragma once
// Set-up shared by the identity tests: the fake vendor libraries laid out in
// the folders the reader families load from, TqBase.ini pointing there, the
// SDK log written to a file, and helpers to read what was left behind.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "TqBase.h"

namespace idtest {

enum class Family { kSdtapi, kZOvuderi, kTermb, kCh9326, kCrt288x };

// How a family's libraries are laid out.
enum class Layout {
  kPresent,        // the fake vendor library and, where used, the fake decoder
  kMissing,        // no vendor library at all
  kBareVendor,     // a library without any of the vendor's entry points
  kBareDecoder,    // the vendor fake, and a decoder without "GetBmp"
  kMissingDecoder  // the vendor fake and no decoder
};

// Lays out the families' libraries under <test dir>/lib and writes
// TqBase.ini (library folders, log of the "Description" channel to
// LogPath()). Call before TqInitSdk. Families not named are laid out as
// kPresent.
void LayOutLibraries(std::initializer_list<std::pair<Family, Layout>> layouts = {});
// Where the last LayOutLibraries put the family's vendor library.
std::string VendorLibraryPath(Family family);

std::string LogPath();
std::string LogText();
// Names of the files in the folder where readers keep card files.
std::vector<std::string> CardFolderFiles();
// A folder inside the test folder, created.
std::string TestSubFolder(const std::string& name);

// Puts every fake vendor library back to its start: no readers attached, no
// cards, default answers, empty call logs.
void ResetFakes();

// The SDK initialised with the libraries laid out as `Layouts()` says, over
// fakes reset before and after each test.
class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void Layouts() { LayOutLibraries(); }
};

}  // namespace idtest
