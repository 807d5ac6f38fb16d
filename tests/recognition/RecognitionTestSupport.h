#pragma once
// Helpers of the recognition tests: TqBase.ini pointing the managers at the
// fake engines, the engine folder's files, and small images.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TqBase.h"

namespace recotest {

// Folder of a fake's build output: <build>/tests/fakes/<name>.
std::string FakeFolder(const std::string& name);

// Writes TqBase.ini with "LibPath" of each section set to its folder.
void WriteLibPaths(const std::map<std::string, std::string>& sections);

// Adds to that TqBase.ini a log the SDK writes, described, into the test's
// folder (read when the SDK starts); gives the log file's path.
std::string LogToFile();

// Names of the files in the engine folder (hidden files left out).
std::vector<std::string> EngineFolderFiles();
std::string EngineFolder();

// A file's bytes; writes bytes to a file.
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A width x height image of `type` filled with `value`, or with a picture.
TqImage MakeImage(int32_t width, int32_t height, int32_t type, uint8_t value = 0);

// Initialises the SDK after the test wrote its settings, releases it after.
class SdkUser {
 public:
  SdkUser() { ok_ = TqInitSdk() == TQ_OK; }
  ~SdkUser() { TqDeinitSdk(); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace recotest
