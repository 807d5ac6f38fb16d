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
#include <shared_mutex>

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

// Held exclusively while the SDK makes or destroys its application object,
// shared for a look at the instance pointer. A look never waits: a thread
// that finds the object being made is told there is none.
std::shared_mutex& ApplicationChanges() {
  static std::shared_mutex changes;
  return changes;
}

}  // namespace

ApplicationChange::ApplicationChange() { ApplicationChanges().lock(); }

ApplicationChange::~ApplicationChange() { ApplicationChanges().unlock(); }

QCoreApplication* ReadyApplication() {
  const std::shared_lock<std::shared_mutex> look(ApplicationChanges(), std::try_to_lock);
  return look.owns_lock() ? QCoreApplication::instance() : nullptr;
}

bool HasApplication() { return ReadyApplication() != nullptr; }

bool OnApplicationThread() {
  const QCoreApplication* app = ReadyApplication();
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
