#include "core/net/CurlTransfer.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Text.h"

namespace tq {
namespace {

constexpr char kProtocols[] = "http,https,ftp";

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

bool SchemeListed(const char* scheme, const char* schemes) {
  const std::string list = std::string(",") + schemes + ",";
  return list.find(std::string(",") + scheme + ",") != std::string::npos;
}

}  // namespace

std::optional<std::string> CanonicalUrl(const wchar_t* url, const char* schemes) {
  const std::optional<std::string> narrow = platform::WideToUtf8Exact(url);
  if (!narrow || narrow->empty()) return std::nullopt;
  // Control characters never belong in a URL; letting them through would
  // let a caller's text add lines to a request.
  for (unsigned char c : *narrow)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, narrow->c_str(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> schemeHolder(scheme);
  if (!SchemeListed(scheme, schemes)) return std::nullopt;
  curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* text = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> textHolder(text);
  return std::string(text);
}

CurlTransfer::CurlTransfer() {
  GlobalInit();
  curl_ = curl_easy_init();
}

CurlTransfer::~CurlTransfer() {
  if (curl_) curl_easy_cleanup(curl_);
}

void CurlTransfer::Begin(const std::string& url) {
  curl_easy_reset(curl_);
  sink_ = nullptr;
  source_ = nullptr;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransfer::Write);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlTransfer::Read);
  curl_easy_setopt(curl_, CURLOPT_READDATA, this);
}

void CurlTransfer::ReceiveInto(std::function<bool(const char*, size_t)> sink) { sink_ = std::move(sink); }

void CurlTransfer::SendFrom(std::function<std::optional<size_t>(char*, size_t)> source) {
  source_ = std::move(source);
}

size_t CurlTransfer::Write(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  if (!transfer->sink_) return bytes;
  // Any count other than `bytes` makes libcurl abort with a write error.
  return transfer->sink_(data, bytes) ? bytes : 0;
}

size_t CurlTransfer::Read(char* buffer, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  if (!transfer->source_) return 0;
  const std::optional<size_t> got = transfer->source_(buffer, size * count);
  return got ? *got : CURL_READFUNC_ABORT;
}

TqResult CurlTransfer::Perform() {
  if (curl_easy_perform(curl_) != CURLE_OK) return TQ_E_IO;
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  char* scheme = nullptr;
  curl_easy_getinfo(curl_, CURLINFO_SCHEME, &scheme);
  const bool http = scheme && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
  return http && status >= 400 ? TQ_E_IO : TQ_OK;
}

}  // namespace tq
