#include "core/net/CurlLibrary.h"

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kCurlLibraryFile[] = "libcurl.so.4";

const CurlApi* Load() {
  // Never closed: handles and strings libcurl gave out may outlive any
  // owner we could name.
  static platform::SharedLibrary* library = new platform::SharedLibrary;
  static CurlApi api;
  if (!library->Open(kCurlLibraryFile)) return nullptr;
  const bool bound = library->Resolve("curl_global_init", api.global_init) &&
                     library->Resolve("curl_easy_init", api.easy_init) &&
                     library->Resolve("curl_easy_cleanup", api.easy_cleanup) &&
                     library->Resolve("curl_easy_reset", api.easy_reset) &&
                     library->Resolve("curl_easy_setopt", api.easy_setopt) &&
                     library->Resolve("curl_easy_perform", api.easy_perform) &&
                     library->Resolve("curl_easy_getinfo", api.easy_getinfo) &&
                     library->Resolve("curl_easy_escape", api.easy_escape) &&
                     library->Resolve("curl_free", api.free) &&
                     library->Resolve("curl_slist_append", api.slist_append) &&
                     library->Resolve("curl_slist_free_all", api.slist_free_all) &&
                     library->Resolve("curl_url", api.url) &&
                     library->Resolve("curl_url_cleanup", api.url_cleanup) &&
                     library->Resolve("curl_url_set", api.url_set) && library->Resolve("curl_url_get", api.url_get);
  if (!bound || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* Curl() {
  static const CurlApi* const api = Load();
  return api;
}

}  // namespace tq
