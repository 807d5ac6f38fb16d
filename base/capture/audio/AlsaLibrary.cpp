#include "capture/audio/AlsaLibrary.h"

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kAlsaLibraryFile[] = "libasound.so.2";

const AlsaApi* Load() {
  // Never closed: a PCM or configuration may outlive any owner we could name.
  static const platform::SharedLibrary* const library = platform::OpenProcessLibrary(kAlsaLibraryFile);
  static AlsaApi api;
  if (!library) return nullptr;
#define TQ_ALSA_BIND(name) &&platform::ResolveRequired(*library, kAlsaLibraryFile, "snd_" #name, api.name)
  const bool bound = true TQ_ALSA_FUNCTIONS(TQ_ALSA_BIND);
#undef TQ_ALSA_BIND
  return bound ? &api : nullptr;
}

}  // namespace

const AlsaApi* Alsa() {
  static const AlsaApi* const api = Load();
  return api;
}

}  // namespace tq
