/*
 * Tests the SDK's utility exports on the SdkTest fixture: GUID text, temporary names, and creating
 * and deleting folders. Each test checks the results, the reported lengths, and how null,
 * relative, empty and over-long paths are handled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "SdkFixture.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// An upper-case hex GUID in braces, 38 characters, matched against whole strings.
const char* const kGuid = "\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}";

using SdkUtilityTest = SdkTest;

TEST_F(SdkUtilityTest, GuidTextIs38CharactersAndLength39) {
  wchar_t buffer[64];
  int32_t length = 0;
  ASSERT_EQ(TqGetGuidStr(buffer, &length), TQ_OK);
  // The length counts the terminating null, so it is 38 characters plus one.
  EXPECT_EQ(length, 39);
  EXPECT_TRUE(std::regex_match(platform::WideToUtf8(buffer), std::regex(kGuid)));
  // A null length pointer is allowed, but a null buffer is not.
  EXPECT_EQ(TqGetGuidStr(buffer, nullptr), TQ_OK);
  EXPECT_EQ(TqGetGuidStr(nullptr, &length), TQ_E_BAD_ARGUMENT);
}

TEST_F(SdkUtilityTest, TempNameIsTheTempFolderAndAGuid) {
  wchar_t buffer[512];
  int32_t length = 0;
  ASSERT_EQ(TqGetTempName(buffer, &length), TQ_OK);
  const std::string name = platform::WideToUtf8(buffer);
  const std::string temp = std::string(std::getenv("TMPDIR")) + "/";
  EXPECT_TRUE(std::regex_match(name, std::regex(temp + kGuid))) << name;
  // As with the GUID, the length includes the terminator.
  EXPECT_EQ(length, static_cast<int32_t>(name.size() + 1));
  EXPECT_EQ(TqGetTempName(nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(SdkUtilityTest, CreateDirMakesEveryMissingFolderAndReportsBadPaths) {
  const std::string root = tqtest::TestDir();
  std::ofstream(root + "/a-file") << "x";
  const struct {
    std::wstring path;
    TqResult result;
  } cases[] = {
      {platform::Utf8ToWide(root + "/new/deeper/中文/"), TQ_OK},
      {platform::Utf8ToWide(root + "/new/deeper"), TQ_OK},  // exists already
      {platform::Utf8ToWide(root), TQ_OK},
      {L"relative/folder", TQ_E_BAD_ARGUMENT},
      {L"", TQ_E_BAD_ARGUMENT},
      {platform::Utf8ToWide(root + "/" + std::string(300, 'n')), TQ_E_BAD_ARGUMENT},
      {platform::Utf8ToWide(root + "/a-file"), TQ_E_IO},
      {platform::Utf8ToWide(root + "/a-file/below"), TQ_E_IO},
  };
  // The cases run in order, so the second finds the folders the first made. A regular file, or a
  // path running through one, fails with TQ_E_IO rather than a bad argument.
  for (const auto& c : cases) EXPECT_EQ(TqCreateDir(c.path.c_str()), c.result) << platform::WideToUtf8(c.path);
  // The trailing slash in the first case still creates the last, non-ASCII folder.
  EXPECT_TRUE(fs::is_directory(root + "/new/deeper/中文"));
  EXPECT_EQ(TqCreateDir(nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(SdkUtilityTest, DeleteDirRemovesOnlyAnEmptyFolder) {
  const std::string root = tqtest::TestDir();
  fs::create_directories(root + "/empty");
  fs::create_directories(root + "/full/inner");
  fs::create_directory_symlink(root + "/full", root + "/link");
  std::ofstream(root + "/plain") << "x";
  const struct {
    std::string path;
    TqResult result;
  } cases[] = {
      {root + "/empty", TQ_OK},
      {root + "/empty", TQ_E_FILE_NOT_FOUND},
      {root + "/full", TQ_E_IO},
      {root + "/link", TQ_E_IO},
      {root + "/plain", TQ_E_IO},
      {"relative", TQ_E_BAD_ARGUMENT},
      {"", TQ_E_BAD_ARGUMENT},
  };
  // Order matters here: the empty folder goes first, so deleting it again reports
  // TQ_E_FILE_NOT_FOUND. A symlink to a folder and a plain file are refused with TQ_E_IO.
  for (const auto& c : cases) EXPECT_EQ(TqDeleteDir(platform::Utf8ToWide(c.path).c_str()), c.result) << c.path;
  // Refusing the non-empty folder leaves its contents in place.
  EXPECT_TRUE(fs::exists(root + "/full/inner"));
  EXPECT_EQ(TqDeleteDir(nullptr), TQ_E_BAD_ARGUMENT);
}

}  // namespace
