#include "platform/Application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdint>

namespace platform {
namespace {

// A quit request reaches the loop through an eventfd rather than a queued
// call: it stays readable until the loop takes it, so a request made before
// the loop runs ends it as soon as it starts, and no object crosses threads.
std::atomic<int> g_exitCode{0};

int QuitSignal() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

}  // namespace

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
