#include "platform/Application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
int g_count = 0;
QApplication* g_owned = nullptr;

// QApplication keeps references to its arguments for its whole life.
int g_argc = 1;
char g_program[] = "TqBase";
char g_platformOption[] = "-platform";
char g_offscreen[] = "offscreen";
char* g_argv[] = {g_program, g_platformOption, g_offscreen, nullptr};

// A quit request reaches the loop through an eventfd rather than a queued
// call: it stays readable until the loop takes it, so a request made before
// the loop runs ends it as soon as it starts, and no object crosses threads.
std::atomic<int> g_exitCode{0};

int QuitSignal() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

void AcquireApplication() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!QCoreApplication::instance()) {
    g_argc = HasDisplay() ? 1 : 3;
    g_owned = new QApplication(g_argc, g_argv);
  }
  ++g_count;  // counted only once the application exists
}

void ReleaseApplication() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_count == 0 || --g_count > 0) return;
  delete g_owned;
  g_owned = nullptr;
}

bool HasApplication() { return QCoreApplication::instance() != nullptr; }

bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}

int RunEventLoop() {
  const int fd = QuitSignal();
  if (fd < 0) return QCoreApplication::exec();
  QSocketNotifier quitRequests(fd, QSocketNotifier::Read);
  QObject::connect(&quitRequests, &QSocketNotifier::activated, [fd] {
    uint64_t requests = 0;
    if (read(fd, &requests, sizeof requests) == sizeof requests) QCoreApplication::exit(g_exitCode.load());
  });
  return QCoreApplication::exec();
}

bool QuitEventLoop(int exitCode) {
  const int fd = QuitSignal();
  if (fd < 0) return false;
  g_exitCode.store(exitCode);
  const uint64_t one = 1;
  return write(fd, &one, sizeof one) == sizeof one;
}

void ProcessEventsFor(int timeoutMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (timeoutMs <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace platform
