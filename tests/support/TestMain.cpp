// Test main: every test process gets its own HOME, XDG folders and TMPDIR,
// created before anything reads them, and a Qt application on the offscreen
// platform so objects that own windows or timers work without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <opencv2/core/utility.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tqtest {
void SetTestDir(const std::string& dir);
}

namespace {

std::string MakePrivateDir() {
  const char* base = std::getenv("TQ_TEST_ROOT");
  std::string pattern = std::string(base ? base : "/tmp") + "/tqtest.XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void Isolate(const std::string& root) {
  namespace fs = std::filesystem;
  for (const char* sub : {"config", "runtime", "tmp", "data", "cache"}) fs::create_directories(root + "/" + sub);
  fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  tqtest::SetTestDir(root);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = MakePrivateDir();
  Isolate(root);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#if defined(__SANITIZE_THREAD__)
  // OpenCV's TBB workers hand work over where ThreadSanitizer cannot see it.
  cv::setNumThreads(0);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!std::getenv("TQ_KEEP_TEST_DIRS")) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
