/*
 * Loads libcurl at run time on first use, resolves the entry points the transfers call, and
 * initialises libcurl globally with memory functions that count failed allocations. Curl() keeps
 * Load's result in a function-local static, so loading, binding and global initialisation happen
 * once per process, and a failure stays null for good. The memory functions pass straight to the C
 * library and only bump a thread-local counter, which a transfer reads before and after it runs to
 * learn whether memory ran out.
 */
#include "core/net/CurlLibrary.h"

#include <cstdlib>
#include <cstring>

#include "platform/Library.h"

namespace tq {
namespace {

constexpr char kCurlLibraryFile[] = "libcurl.so.4";

// Per thread, so a transfer sees only failures of libcurl calls made on its own thread.
thread_local uint64_t allocationFailures = 0;

// libcurl's memory functions: the C library's, counting the failures.
void* Counted(void* block, bool wanted) {
  // A null result for a request of zero bytes is allowed by the C library and is not counted, e.g.
  // calloc(0, 8).
  if (!block && wanted) ++allocationFailures;
  return block;
}
void* CurlMalloc(size_t size) { return Counted(std::malloc(size), size != 0); }
void CurlFree(void* block) { std::free(block); }
void* CurlRealloc(void* block, size_t size) { return Counted(std::realloc(block, size), size != 0); }
char* CurlStrdup(const char* text) { return static_cast<char*>(Counted(strdup(text), true)); }
void* CurlCalloc(size_t count, size_t size) { return Counted(std::calloc(count, size), count != 0 && size != 0); }

const CurlApi* Load() {
  // Opened once; if it fails, every call of Load returns null.
  static const platform::SharedLibrary* const library = platform::OpenProcessLibrary(kCurlLibraryFile);
  static CurlApi api;
  if (!library) return nullptr;
  const auto bind = [](const char* name, auto& function) {
    return platform::ResolveRequired(*library, kCurlLibraryFile, name, function);
  };
  // The && chain stops at the first missing entry point, and Load then gives null with the table
  // half filled.
  const bool bound = bind("curl_global_init_mem", api.global_init_mem) && bind("curl_easy_init", api.easy_init) &&
                     bind("curl_easy_cleanup", api.easy_cleanup) && bind("curl_easy_reset", api.easy_reset) &&
                     bind("curl_easy_setopt", api.easy_setopt) && bind("curl_easy_perform", api.easy_perform) &&
                     bind("curl_easy_getinfo", api.easy_getinfo) && bind("curl_easy_escape", api.easy_escape) &&
                     bind("curl_free", api.free) && bind("curl_slist_append", api.slist_append) &&
                     bind("curl_slist_free_all", api.slist_free_all) && bind("curl_url", api.url) &&
                     bind("curl_url_cleanup", api.url_cleanup) && bind("curl_url_set", api.url_set) &&
                     bind("curl_url_get", api.url_get) && bind("curl_multi_init", api.multi_init) &&
                     bind("curl_multi_cleanup", api.multi_cleanup) &&
                     bind("curl_multi_add_handle", api.multi_add_handle) &&
                     bind("curl_multi_remove_handle", api.multi_remove_handle) &&
                     bind("curl_multi_perform", api.multi_perform) && bind("curl_multi_poll", api.multi_poll) &&
                     bind("curl_multi_info_read", api.multi_info_read);
  // Global initialisation hands libcurl the counting functions; if it fails, no transfer may use
  // the table.
  if (!bound ||
      api.global_init_mem(CURL_GLOBAL_DEFAULT, CurlMalloc, CurlFree, CurlRealloc, CurlStrdup, CurlCalloc) != CURLE_OK)
    return nullptr;
  return &api;
}

}  // namespace

const CurlApi* Curl() {
  // Initialised once, thread-safely by the language; a null result is kept and loading is never
  // retried.
  static const CurlApi* const api = Load();
  return api;
}

uint64_t CurlAllocationFailures() { return allocationFailures; }

}  // namespace tq
