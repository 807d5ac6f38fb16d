#pragma once
// libcurl, loaded when the first transfer or URL check needs it, so that a
// process that never transfers does not map it nor the many libraries it
// pulls in (TLS, Kerberos, LDAP, SSH). Only its header is used at build time.
#include <curl/curl.h>

#include <cstdint>

namespace tq {

// The entry points the transfers call, typed as the header declares them.
struct CurlApi {
  decltype(&::curl_global_init_mem) global_init_mem;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_escape) easy_escape;
  decltype(&::curl_free) free;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
};

// libcurl's functions, loaded and globally initialised on the first call
// and kept for the life of the process; null when the library or one of the
// entry points is missing (every transfer then fails as it would without a
// network).
const CurlApi* Curl();

// How many of libcurl's allocations have failed on the calling thread, when
// the SDK set libcurl's memory functions (it does so as it initialises
// libcurl, unless the process had initialised it before). A transfer that
// fails after this count rose failed for want of memory, whatever code
// libcurl gave: several of its paths report a failed allocation as a
// failure to connect, send or receive.
uint64_t CurlAllocationFailures();

}  // namespace tq
