#include "platform/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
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

int RunEventLoop() { return QCoreApplication::exec(); }

void QuitEventLoop(int exitCode) {
  // Queued to the application's thread: safe from any thread, and a request
  // made before the loop runs ends it as soon as it starts.
  QCoreApplication* app = QCoreApplication::instance();
  if (app) QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

void ProcessEventsFor(int timeoutMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (timeoutMs <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace platform
