// libTqBase.so's side of its modules: loads libTqBaseImaging.so and
// libTqBaseWindows.so from the SDK's own folder the first time their half is
// needed, and hands the generated forwarders (the modules' Tq* exports) their
// entries.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "SdkModules.h"
#include "core/ImagingServices.h"
#include "core/WindowServices.h"
#include "core/sdk/SdkLog.h"
#include "platform/Cancellation.h"
#include "platform/Library.h"
#include "platform/ModulePath.h"
#include "platform/Text.h"

namespace tq {
namespace {

struct Module {
  const char* file;
  const char* description;  // for the log
  bool (*registered)();     // whether its start-up registered its services
  std::once_flag once;
  std::atomic<platform::SharedLibrary*> library{nullptr};
};

constinit Module g_imaging{"libTqBaseImaging.so", "imaging", [] { return LoadedImagingServices() != nullptr; }, {}, {}};
constinit Module g_windows{"libTqBaseWindows.so", "window", [] { return LoadedWindowServices() != nullptr; }, {}, {}};

void LogLoadFailure(const Module& module, const std::string& reason) {
  WriteSdkLogLine(L"Description", platform::Utf8ToWide(std::string("The ") + module.description +
                                                       " module could not be loaded: " + reason)
                                      .c_str());
}

// Loaded for the rest of the process (the generated forwarders keep its
// entries); null when it cannot be loaded.
platform::SharedLibrary* Load(Module& module) {
  const std::string folder = platform::FolderOf(platform::ModulePathOf(reinterpret_cast<const void*>(&TqInitSdk)));
  const std::string path = folder + module.file;
  // Checked first (a module cut short would be mapped all the same and end
  // the process on first use). Its start-up registers its services (see
  // ImagingServices.h, WindowServices.h).
  auto library = std::make_unique<platform::SharedLibrary>();
  if (!library->Open(path)) {
    LogLoadFailure(module, library->Error());
    return nullptr;
  }
  if (!module.registered()) {
    LogLoadFailure(module, path + " registered no services");
    return nullptr;
  }
  return library.release();
}

// The module, loading it once per process; null when it cannot be loaded.
platform::SharedLibrary* Loaded(Module& module) {
  std::call_once(module.once, [&module] {
    // The window module links the imaging module: that comes first, from the
    // same folder.
    if (&module == &g_windows && !Loaded(g_imaging)) {
      LogLoadFailure(module, "it needs the imaging module");
      return;
    }
    module.library.store(Load(module));
  });
  return module.library.load();
}

// Set before any export can run.
[[maybe_unused]] const bool g_loadersSet =
    (SetImagingModuleLoader([] { return Loaded(g_imaging) != nullptr; }),
     SetWindowModuleLoader([] { return Loaded(g_windows) != nullptr; }), true);

void* Entry(Module& module, const char* name) {
  // A forwarder looks its entry up before the export's own guard: the
  // loading (file reads, a line of the log) holds off the caller's cancel
  // as the export's work does.
  const platform::CancelHold hold;
  const platform::SharedLibrary* library = Loaded(module);
  return library ? library->Symbol(name) : nullptr;
}

}  // namespace

void* WindowModuleEntry(const char* name) { return Entry(g_windows, name); }

void* ImagingModuleEntry(const char* name) { return Entry(g_imaging, name); }

}  // namespace tq
