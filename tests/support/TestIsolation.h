#pragma once
// What keeps the tests of one program from seeing each other: private
// folders and a known environment for every test.
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tqtest {

// Removes the variables a user may set to change what the SDK and the
// program do (the virtual devices and their formats), so that every test
// starts from the defaults and sets what it needs itself.
void ClearProductSettings();

// Creates HOME, the XDG data, config and cache folders and TMPDIR under
// `root`, points the environment at them and makes `root` the test folder.
void UsePrivateFolders(const std::string& root);

// The runtime folder (XDG_RUNTIME_DIR) under `root`. One per program, as a
// real process has: what lives there (cross-process locks, sockets) is
// found once per process.
void UsePrivateRuntimeFolder(const std::string& root);

// Gives each test folders of its own under the program's folder (all but
// the runtime folder), and puts the environment back after the test:
// variables it set go, variables it changed or removed come back.
class PerTestIsolation : public ::testing::EmptyTestEventListener {
 public:
  explicit PerTestIsolation(std::string root) : root_(std::move(root)) {}
  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  std::string root_;
  std::string testDir_;
  std::map<std::string, std::string> saved_;
  int count_ = 0;
};

}  // namespace tqtest
