// libTqBase.so's side of the window module: loads libTqBaseWindows.so from
// the SDK's own folder the first time the window half is needed, and hands
// the generated forwarders (the window half's Tq* exports) their entries.
#include <dlfcn.h>

#include <atomic>
#include <string>

#include "WindowModule.h"
#include "core/WindowServices.h"
#include "core/sdk/SdkLog.h"
#include "platform/ModulePath.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr const char* kWindowModuleName = "libTqBaseWindows.so";

std::atomic<void*> g_module{nullptr};

void LogLoadFailure(const std::string& reason) {
  WriteSdkLogLine(L"Description", platform::Utf8ToWide("The window module could not be loaded: " + reason).c_str());
}

bool LoadWindowModule() {
  const std::string folder = platform::FolderOf(platform::ModulePathOf(reinterpret_cast<const void*>(&TqInitSdk)));
  const std::string path = folder + kWindowModuleName;
  // Its start-up registers the window services (see WindowServices.h).
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    LogLoadFailure(error ? error : path);
    return false;
  }
  if (!LoadedWindowServices()) {
    LogLoadFailure(path + " registered no services");
    return false;
  }
  g_module.store(module);
  return true;
}

// Set before any export can run.
[[maybe_unused]] const bool g_loaderSet = (SetWindowModuleLoader(&LoadWindowModule), true);

}  // namespace

void* WindowModuleEntry(const char* name) {
  if (!WindowServicesOrLoad()) return nullptr;
  void* module = g_module.load();
  return module ? dlsym(module, name) : nullptr;
}

}  // namespace tq
