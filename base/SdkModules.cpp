// libTqBase.so's side of its modules: loads libTqBaseImaging.so and
// libTqBaseWindows.so from the SDK's own folder the first time their half is
// needed, and hands the generated forwarders (the modules' Tq* exports) their
// entries.
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "SdkModules.h"
#include "core/ImagingServices.h"
#include "core/WindowServices.h"
#include "core/sdk/SdkLog.h"
#include "platform/ElfCheck.h"
#include "platform/ModulePath.h"
#include "platform/Text.h"

namespace tq {
namespace {

struct Module {
  const char* file;
  const char* description;  // for the log
  bool (*registered)();     // whether its start-up registered its services
  std::once_flag once;
  std::atomic<void*> handle{nullptr};
};

constinit Module g_imaging{"libTqBaseImaging.so", "imaging", [] { return LoadedImagingServices() != nullptr; }, {}, {}};
constinit Module g_windows{"libTqBaseWindows.so", "window", [] { return LoadedWindowServices() != nullptr; }, {}, {}};

void LogLoadFailure(const Module& module, const std::string& reason) {
  WriteSdkLogLine(L"Description", platform::Utf8ToWide(std::string("The ") + module.description +
                                                       " module could not be loaded: " + reason)
                                      .c_str());
}

void* Load(Module& module) {
  const std::string folder = platform::FolderOf(platform::ModulePathOf(reinterpret_cast<const void*>(&TqInitSdk)));
  const std::string path = folder + module.file;
  // A module cut short would be mapped all the same and end the process
  // on first use.
  if (const std::string problem = platform::ElfFileProblem(path); !problem.empty()) {
    LogLoadFailure(module, path + ": " + problem);
    return nullptr;
  }
  // Its start-up registers its services (see ImagingServices.h,
  // WindowServices.h).
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    LogLoadFailure(module, error ? error : path);
    return nullptr;
  }
  if (!module.registered()) {
    LogLoadFailure(module, path + " registered no services");
    return nullptr;
  }
  return handle;
}

// The module's handle, loading it once per process; null when it cannot be
// loaded.
void* Loaded(Module& module) {
  std::call_once(module.once, [&module] {
    // The window module links the imaging module: that comes first, from the
    // same folder.
    if (&module == &g_windows && !Loaded(g_imaging)) {
      LogLoadFailure(module, "it needs the imaging module");
      return;
    }
    module.handle.store(Load(module));
  });
  return module.handle.load();
}

// Set before any export can run.
[[maybe_unused]] const bool g_loadersSet =
    (SetImagingModuleLoader([] { return Loaded(g_imaging) != nullptr; }),
     SetWindowModuleLoader([] { return Loaded(g_windows) != nullptr; }), true);

void* Entry(Module& module, const char* name) {
  void* handle = Loaded(module);
  return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace

void* WindowModuleEntry(const char* name) { return Entry(g_windows, name); }

void* ImagingModuleEntry(const char* name) { return Entry(g_imaging, name); }

}  // namespace tq
