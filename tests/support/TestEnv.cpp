/*
 * Holds the running test's folder, pumps Qt events until a condition holds or a deadline passes,
 * and finds the folder of the built binaries.
 */
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <cstdlib>
#include <filesystem>

namespace tqtest {

namespace {
std::string& Dir() {
  // A function-local static, so the string exists before anything calls SetTestDir.
  static std::string dir;
  return dir;
}
}  // namespace

void SetTestDir(const std::string& dir) { Dir() = dir; }

const std::string& TestDir() { return Dir(); }

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Each round handles events for at most about 10 ms, delivers posted ones and sleeps 1 ms, so
    // done() and the deadline are checked often.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    QThread::msleep(1);
  }
  return true;
}

void PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

std::string BinDir() {
  const char* dir = std::getenv("TQ_TEST_BIN");
  if (dir && *dir) return dir;
  // Run directly: the test programs are built into the folder that holds
  // the libraries and programs.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable /proc, falls back to the current folder.
  return error ? std::string(".") : self.parent_path().string();
}

}  // namespace tqtest
