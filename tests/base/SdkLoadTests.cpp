// What a process that uses the SDK maps: the libraries of transfers, sound
// and recording, and the window module with the GUI libraries, come in only
// once they are used.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

// The memory map of a tq_sdk_child that converted a picture, and made an
// HTTP target when `url` is given.
std::string MapsOfChild(const std::string& url) {
  std::vector<std::string> arguments = {"maps", tqtest::TestDir()};
  if (!url.empty()) arguments.push_back(url);
  const pid_t child = StartSdkChild(arguments);
  if (child <= 0) return {};
  const int status = WaitChild(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return ReadFile(tqtest::TestDir() + "/maps");
}

struct TextChild {
  std::string results;  // "<create application> <draw text> <inked bytes>"
  std::string maps;
};

// A tq_sdk_child that made the application object and drew text.
TextChild RunTextChild() {
  const pid_t child = StartSdkChild({"text", tqtest::TestDir()});
  if (child <= 0) return {};
  const int status = WaitChild(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {ReadFile(tqtest::TestDir() + "/text"), ReadFile(tqtest::TestDir() + "/maps")};
}

constexpr const char* kWindowLibraries[] = {"libTqBaseWindows.so", "libQt6Gui", "libQt6Widgets",
                                            "libQt6PrintSupport", "libfontconfig"};

TEST(SdkLoadTest, PictureFilesAloneMapNoTransferSoundOrRecordingLibraryAndATransferTargetLoadsCurl) {
  const std::string pictures = MapsOfChild("");
  ASSERT_NE(pictures.find("libTqBase.so"), std::string::npos) << "the child ran and copied its map";
  for (const char* library : {"libcurl", "libasound", "libavcodec"})
    EXPECT_EQ(pictures.find(library), std::string::npos) << library;
  for (const char* library : kWindowLibraries) EXPECT_EQ(pictures.find(library), std::string::npos) << library;

  const std::string transfer = MapsOfChild("http://127.0.0.1:9/upload");
  ASSERT_NE(transfer.find("libTqBase.so"), std::string::npos);
  EXPECT_NE(transfer.find("libcurl"), std::string::npos);
}

TEST(SdkLoadTest, TheApplicationObjectAndTextOnAPictureLoadTheWindowModule) {
  const TextChild child = RunTextChild();
  ASSERT_FALSE(child.results.empty()) << "the child ran";
  int created = -1, drawn = -1, inked = 0;
  ASSERT_EQ(std::sscanf(child.results.c_str(), "%d %d %d", &created, &drawn, &inked), 3) << child.results;
  EXPECT_EQ(created, TQ_OK);
  EXPECT_EQ(drawn, TQ_OK);
  EXPECT_GT(inked, 0) << "the text was drawn";
  for (const char* library : kWindowLibraries) EXPECT_NE(child.maps.find(library), std::string::npos) << library;
}

// The first calls into the window half, made at once from several threads,
// load the module once and all reach it; a few rounds, each a new process.
TEST(SdkLoadTest, FirstCallsIntoTheWindowHalfFromManyThreadsAllReachIt) {
  for (int round = 0; round < 5; ++round) {
    const pid_t child = StartSdkChild({"race", tqtest::TestDir()});
    ASSERT_GT(child, 0);
    const int status = WaitChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadFile(tqtest::TestDir() + "/race"), "8 8") << "round " << round;
    EXPECT_NE(ReadFile(tqtest::TestDir() + "/maps").find("libTqBaseWindows.so"), std::string::npos);
  }
}

// A libTqBase.so without its window module beside it (a broken install):
// the window functions say the library is missing, the picture functions
// work, the log says why, and nothing crashes.
TEST(SdkLoadTest, AMissingWindowModuleGivesNoLibraryAndALogLine) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tqtest::TestDir()) / "lonely";
  fs::create_directories(folder);
  fs::copy_file(fs::path(tqtest::BinDir()) / "libTqBase.so", folder / "libTqBase.so");
  ASSERT_FALSE(fs::exists(folder / "libTqBaseWindows.so"));
  // Searched before the helper's own run path.
  const char* searched = getenv("LD_LIBRARY_PATH");
  setenv("LD_LIBRARY_PATH", (folder.string() + (searched ? std::string(":") + searched : "")).c_str(), 1);
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");

  const TextChild child = RunTextChild();
  ASSERT_FALSE(child.results.empty()) << "the child ran";
  EXPECT_EQ(child.results, "18 18 0");
  EXPECT_NE(child.maps.find((folder / "libTqBase.so").string()), std::string::npos) << "the copy was used";
  EXPECT_EQ(child.maps.find("libTqBaseWindows.so"), std::string::npos);
  EXPECT_NE(ReadFile(log).find("The window module could not be loaded"), std::string::npos) << ReadFile(log);
}

}  // namespace
