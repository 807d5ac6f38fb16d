// Test main: a Qt application on the offscreen platform so objects that own
// windows or timers work without a display, and a clean start for every
// test, whether ctest runs one test per process or a program runs them all:
// each test gets its own HOME, XDG data, config and cache folders and TMPDIR
// (the runtime folder is the program's), and the environment it leaves
// behind is put back as it found it.
#include <gtest/gtest.h>

#include <QApplication>
#include <opencv2/core/utility.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/TestIsolation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string MakePrivateDir() {
  const char* base = std::getenv("TQ_TEST_ROOT");
  std::string pattern = std::string(base ? base : "/tmp") + "/tqtest.XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = MakePrivateDir();
  tqtest::ClearProductSettings();
  tqtest::UsePrivateFolders(root);
  tqtest::UsePrivateRuntimeFolder(root);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#if defined(__SANITIZE_THREAD__)
  // OpenCV's TBB workers hand work over where ThreadSanitizer cannot see it.
  cv::setNumThreads(0);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new tqtest::PerTestIsolation(root));
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
#if defined(__SANITIZE_ADDRESS__)
  // Leaks are looked for now, with Qt gone (and the font caches it lets go)
  // while the libraries' worker threads sleep; the check at exit then does
  // nothing. At exit TBB's workers end on their own, and the checker,
  // stopping a thread half gone, can fault and end the run with an error of
  // its own.
  __lsan_do_leak_check();
#endif
  if (!std::getenv("TQ_KEEP_TEST_DIRS")) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
