#include "core/WindowServices.h"

#include <atomic>
#include <mutex>

namespace tq {
namespace {

constinit std::atomic<const WindowServices*> g_services{nullptr};
constinit std::atomic<WindowModuleLoader> g_loader{nullptr};

}  // namespace

void RegisterWindowServices(const WindowServices* services) { g_services.store(services); }

const WindowServices* LoadedWindowServices() { return g_services.load(); }

const WindowServices* WindowServicesOrLoad() {
  if (const WindowServices* services = g_services.load()) return services;
  static std::once_flag once;
  std::call_once(once, [] {
    if (WindowModuleLoader loader = g_loader.load()) loader();
  });
  return g_services.load();
}

void SetWindowModuleLoader(WindowModuleLoader loader) { g_loader.store(loader); }

}  // namespace tq
