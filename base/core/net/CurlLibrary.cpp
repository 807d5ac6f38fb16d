#include "core/net/CurlLibrary.h"

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kCurlLibraryFile[] = "libcurl.so.4";

template <typename Function>
bool Bind(const platform::SharedLibrary& library, const char* name, Function& function) {
  function = library.Resolve<Function>(name);
  return function != nullptr;
}

const CurlApi* Load() {
  // Never closed: handles and strings libcurl gave out may outlive any
  // owner we could name.
  static platform::SharedLibrary* library = new platform::SharedLibrary;
  static CurlApi api;
  if (!library->Open(kCurlLibraryFile)) return nullptr;
  const bool bound = Bind(*library, "curl_global_init", api.global_init) &&
                     Bind(*library, "curl_easy_init", api.easy_init) &&
                     Bind(*library, "curl_easy_cleanup", api.easy_cleanup) &&
                     Bind(*library, "curl_easy_reset", api.easy_reset) &&
                     Bind(*library, "curl_easy_setopt", api.easy_setopt) &&
                     Bind(*library, "curl_easy_perform", api.easy_perform) &&
                     Bind(*library, "curl_easy_getinfo", api.easy_getinfo) &&
                     Bind(*library, "curl_easy_escape", api.easy_escape) &&
                     Bind(*library, "curl_free", api.free) &&
                     Bind(*library, "curl_slist_append", api.slist_append) &&
                     Bind(*library, "curl_slist_free_all", api.slist_free_all) &&
                     Bind(*library, "curl_url", api.url) &&
                     Bind(*library, "curl_url_cleanup", api.url_cleanup) &&
                     Bind(*library, "curl_url_set", api.url_set) && Bind(*library, "curl_url_get", api.url_get);
  if (!bound || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* Curl() {
  static const CurlApi* const api = Load();
  return api;
}

}  // namespace tq
