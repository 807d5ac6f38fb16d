/*
 * Binds every giflib entry point listed in TQ_GIF_FUNCTIONS, once per process. Gif() caches the
 * resulting table, or null when any binding failed.
 */
#include "Image/files/GifLibrary.h"

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kGifLibraryFile[] = "libgif.so.7";

const GifApi* Load() {
  static const platform::SharedLibrary* const library = platform::OpenProcessLibrary(kGifLibraryFile);
  static GifApi api;
  if (!library) return nullptr;
#define TQ_GIF_BIND(name) &&platform::ResolveRequired(*library, kGifLibraryFile, #name, api.name)
  // The macro builds a chain of && terms, so binding stops at the first entry point that fails to
  // resolve.
  const bool bound = true TQ_GIF_FUNCTIONS(TQ_GIF_BIND);
#undef TQ_GIF_BIND
  return bound ? &api : nullptr;
}

}  // namespace

const GifApi* Gif() {
  static const GifApi* const api = Load();
  return api;
}

}  // namespace tq
