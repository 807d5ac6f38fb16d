#pragma once
// The table of calls that the SDK proper makes into one of its modules (the
// window half, the imaging half), registered by the module as it is loaded
// or, in a program linking everything statically, at start-up. Constant
// initialised, so that a module's start-up may register before anything else.
#include <atomic>
#include <mutex>

namespace tq {

template <typename Services>
class ModuleServices {
 public:
  // How the module is loaded: set by libTqBase.so (SdkModules.cpp); gives
  // false when the module cannot be loaded.
  using Loader = bool (*)();

  void Register(const Services* services) { services_.store(services, std::memory_order_release); }
  void SetLoader(Loader loader) { loader_.store(loader); }

  // The table when the module is loaded already, else null.
  const Services* Loaded() const { return services_.load(std::memory_order_acquire); }

  // The table, loading the module first if need be (once per process, from
  // any thread). Null when it cannot be loaded.
  const Services* OrLoad() {
    if (const Services* services = Loaded()) return services;
    std::call_once(once_, [this] {
      if (Loader loader = loader_.load()) loader();
    });
    return Loaded();
  }

 private:
  std::atomic<const Services*> services_{nullptr};
  std::atomic<Loader> loader_{nullptr};
  std::once_flag once_;
};

}  // namespace tq
