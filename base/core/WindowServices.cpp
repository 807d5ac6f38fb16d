/*
 * Forwards the four window-service calls to one process-wide ModuleServices holder, which
 * constinit makes ready before any start-up code registers into it.
 */
#include "core/WindowServices.h"

#include "core/ModuleServices.h"

namespace tq {
namespace {

constinit ModuleServices<WindowServices> g_windows;

}  // namespace

void RegisterWindowServices(const WindowServices* services) { g_windows.Register(services); }

const WindowServices* LoadedWindowServices() { return g_windows.Loaded(); }

const WindowServices* WindowServicesOrLoad() { return g_windows.OrLoad(); }

void SetWindowModuleLoader(WindowModuleLoader loader) { g_windows.SetLoader(loader); }

}  // namespace tq
