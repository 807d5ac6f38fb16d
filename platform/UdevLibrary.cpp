/*
 * Binds libudev's entry points into one static UdevApi the first time Udev() is called. The
 * library is opened once, and udev_new and then each name in TQ_UDEV_FUNCTIONS are resolved in
 * turn, stopping at the first that fails. Any failure makes the result null for the life of the
 * process.
 */
#include "platform/UdevLibrary.h"

#include "platform/Library.h"

namespace platform {
namespace {

constexpr char kUdevLibraryFile[] = "libudev.so.1";

const UdevApi* Load() {
  static const SharedLibrary* const library = OpenProcessLibrary(kUdevLibraryFile);
  static UdevApi api;
  if (!library) return nullptr;
#define TQ_UDEV_BIND(name) &&ResolveRequired(*library, kUdevLibraryFile, "udev_" #name, api.name)
  const bool bound = ResolveRequired(*library, kUdevLibraryFile, "udev_new", api.context_new)
                         TQ_UDEV_FUNCTIONS(TQ_UDEV_BIND);
#undef TQ_UDEV_BIND
  return bound ? &api : nullptr;
}

}  // namespace

const UdevApi* Udev() {
  static const UdevApi* const api = Load();
  return api;
}

}  // namespace platform
