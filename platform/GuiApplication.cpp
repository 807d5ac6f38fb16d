#include "platform/GuiApplication.h"

#include <QApplication>
#include <cstdlib>
#include <mutex>

#include "platform/Application.h"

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
  // The SDK changes the instance only here and in ReleaseApplication, both
  // under g_mutex, so it is read here without the change lock.
  if (!QCoreApplication::instance()) {
    const ApplicationChange making;
    g_argc = HasDisplay() ? 1 : 3;
    g_owned = new QApplication(g_argc, g_argv);
  }
  ++g_count;  // counted only once the application exists
}

void ReleaseApplication() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_count == 0 || --g_count > 0 || !g_owned) return;
  const ApplicationChange destroying;
  delete g_owned;
  g_owned = nullptr;
}

}  // namespace platform
