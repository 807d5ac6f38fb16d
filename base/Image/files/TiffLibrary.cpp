/*
 * Opens libtiff once and binds every entry point of TQ_TIFF_FUNCTIONS into one static table;
 * Tiff() caches that table, or null when any binding fails.
 */
#include "Image/files/TiffLibrary.h"

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kTiffLibraryFile[] = "libtiff.so.6";

const TiffApi* Load() {
  static const platform::SharedLibrary* const library = platform::OpenProcessLibrary(kTiffLibraryFile);
  static TiffApi api;
  if (!library) return nullptr;
#define TQ_TIFF_BIND(name) &&platform::ResolveRequired(*library, kTiffLibraryFile, "TIFF" #name, api.name)
  // The && chain stops resolving at the first missing name.
  const bool bound = true TQ_TIFF_FUNCTIONS(TQ_TIFF_BIND);
#undef TQ_TIFF_BIND
  return bound ? &api : nullptr;
}

}  // namespace

const TiffApi* Tiff() {
  static const TiffApi* const api = Load();
  return api;
}

}  // namespace tq
