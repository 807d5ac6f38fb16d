// What a process that uses the SDK maps: the libraries of transfers, sound
// and recording come in only once they are used.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "SdkTestSupport.h"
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

TEST(SdkLoadTest, PictureFilesAloneMapNoTransferSoundOrRecordingLibraryAndATransferTargetLoadsCurl) {
  const std::string pictures = MapsOfChild("");
  ASSERT_NE(pictures.find("libTqBase.so"), std::string::npos) << "the child ran and copied its map";
  for (const char* library : {"libcurl", "libasound", "libavcodec"})
    EXPECT_EQ(pictures.find(library), std::string::npos) << library;

  const std::string transfer = MapsOfChild("http://127.0.0.1:9/upload");
  ASSERT_NE(transfer.find("libTqBase.so"), std::string::npos);
  EXPECT_NE(transfer.find("libcurl"), std::string::npos);
}

}  // namespace
