/*
 * Gives every test fresh HOME, XDG and TMPDIR folders under the program's root, and snapshots the
 * environment when the test starts. When it ends, the environment is put back exactly and, unless
 * TQ_KEEP_TEST_DIRS is set, the test's folder is removed.
 */
#include "support/TestIsolation.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace tqtest {
void SetTestDir(const std::string& dir);

namespace {

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    // Entries without '=' are skipped; the value is everything after the first '=', so a value may
    // itself hold '='.
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

void RestoreEnvironment(const std::map<std::string, std::string>& saved) {
  const std::map<std::string, std::string> now = Environment();
  // Unsetting first, then setting only what differs, leaves unchanged variables untouched.
  for (const auto& [name, value] : now)
    if (!saved.count(name)) unsetenv(name.c_str());
  for (const auto& [name, value] : saved) {
    const auto current = now.find(name);
    if (current == now.end() || current->second != value) setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace

void ClearProductSettings() {
  for (const char* name : {"TQ_VIRTUAL_DEVICES", "TQ_VIRTUAL_MIKE_FORMAT"}) unsetenv(name);
}

void UsePrivateFolders(const std::string& root) {
  namespace fs = std::filesystem;
  for (const char* sub : {"config", "tmp", "data", "cache"}) fs::create_directories(root + "/" + sub);
  // Replaces root's mode with 0700, closing it to every user but its owner.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  SetTestDir(root);
}

void UsePrivateRuntimeFolder(const std::string& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root + "/runtime");
  fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
}

void PerTestIsolation::OnTestStart(const ::testing::TestInfo&) {
  saved_ = Environment();
  // count_ numbers the folders from 1 in test order, so the third test uses root_/test3.
  testDir_ = root_ + "/test" + std::to_string(++count_);
  UsePrivateFolders(testDir_);
}

void PerTestIsolation::OnTestEnd(const ::testing::TestInfo&) {
  RestoreEnvironment(saved_);
  // Points TestDir back at the program folder between tests.
  SetTestDir(root_);
  if (!std::getenv("TQ_KEEP_TEST_DIRS")) {
    std::error_code ignored;
    std::filesystem::remove_all(testDir_, ignored);
  }
}

}  // namespace tqtest
