#include "core/net/CurlTransfer.h"

#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>

#include "core/ExportGate.h"
#include "core/net/TransferLimits.h"
#include "platform/Cancellation.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr char kProtocols[] = "http,https,ftp";
// How long an FTP server's reply to the goodbye is awaited.
constexpr long kGoodbyeSeconds = 2;
// libcurl's own limit on the wait for a whole FTP reply, this many idle
// windows: the traffic rule ends a silent or trickling server long before,
// at every stage (libcurl reports progress about once a second while it
// waits); this only stands behind it.
constexpr long kReplyWindows = 10;
// How often the end of an upload looks whether the peer has everything.
constexpr int kAcknowledgeCheckMs = 20;
// libcurl's pieces from the socket, as large as the curl command's: its
// default of 16 KiB makes a fast download cost markedly more calls.
constexpr long kReceiveBufferBytes = 100 * 1024;
// libcurl reports progress after every piece; the connections' counts are
// read at most this often, which the rule on traffic (a window of seconds)
// never notices.
constexpr std::chrono::milliseconds kTrafficLookInterval{250};
// The longest wait for the sockets between two steps of a transfer: how
// late the caller's cancel may act.
constexpr int kStepWaitMs = 50;

struct UrlDeleter {
  void operator()(CURLU* url) const { Curl()->url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { Curl()->free(text); }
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
  if (!Curl()) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> parsed(Curl()->url());
  if (!parsed || Curl()->url_set(parsed.get(), CURLUPART_URL, narrow->c_str(), CURLU_URLENCODE) != CURLUE_OK)
    return std::nullopt;
  char* scheme = nullptr;
  if (Curl()->url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> schemeHolder(scheme);
  if (!SchemeListed(scheme, schemes)) return std::nullopt;
  Curl()->url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* text = nullptr;
  if (Curl()->url_get(parsed.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> textHolder(text);
  return std::string(text);
}

CurlTransfer::CurlTransfer() {
  const CurlApi* curl = Curl();
  if (!curl) return;
  multi_ = curl->multi_init();
  if (multi_) curl_ = curl->easy_init();
}

CurlTransfer::~CurlTransfer() {
  if (curl_) {
    // libcurl says goodbye to an FTP server as the multi handle goes and
    // awaits the reply as long as the last transfer started would await a
    // command reply (several idle windows), with no progress reported to
    // end it sooner: a server gone silent would hold the caller that long.
    // Each handle added hands its reply time to the goodbye, so one added
    // and taken out again leaves the short one there.
    Curl()->easy_reset(curl_);
    Curl()->easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    Curl()->easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kGoodbyeSeconds);
    if (Curl()->multi_add_handle(multi_, curl_) == CURLM_OK) Curl()->multi_remove_handle(multi_, curl_);
  }
  if (multi_) Curl()->multi_cleanup(multi_);
  if (curl_) Curl()->easy_cleanup(curl_);
}

void CurlTransfer::Begin(const std::string& url) {
  Curl()->easy_reset(curl_);
  sink_ = nullptr;
  source_ = nullptr;
  headerWatcher_ = nullptr;
  Curl()->easy_setopt(curl_, CURLOPT_URL, url.c_str());
  Curl()->easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, kProtocols);
  Curl()->easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  Curl()->easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  Curl()->easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransfer::Write);
  Curl()->easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  Curl()->easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlTransfer::Read);
  Curl()->easy_setopt(curl_, CURLOPT_READDATA, this);
  Curl()->easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlTransfer::Header);
  Curl()->easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  Curl()->easy_setopt(curl_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  // A server that never answers, or stops half-way, must not hold the
  // caller for ever: libcurl itself waits without limit once connected.
  const TransferLimits limits = CurrentTransferLimits();
  idleLimit_ = limits.idle;
  Curl()->easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  // An FTP server in active mode that never opens the data connection.
  Curl()->easy_setopt(curl_, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(limits.idle.count()));
  Curl()->easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  Curl()->easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::Progress);
  Curl()->easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  Curl()->easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::SocketMade);
  Curl()->easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
  Curl()->easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &CurlTransfer::SocketClosing);
  Curl()->easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
  // The wait for a whole FTP command reply, in whole seconds.
  const long replySeconds = static_cast<long>((limits.idle.count() + 999) / 1000) * kReplyWindows;
  Curl()->easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, replySeconds);
}

void CurlTransfer::ReceiveInto(std::function<bool(const char*, size_t)> sink) { sink_ = std::move(sink); }

void CurlTransfer::SendFrom(std::function<std::optional<size_t>(char*, size_t)> source) {
  source_ = std::move(source);
}

void CurlTransfer::WatchHeaders(std::function<bool(std::string_view)> watcher) {
  headerWatcher_ = std::move(watcher);
}

template <typename Value, typename Work>
Value CurlTransfer::Shielded(Value abort, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    callbackFailure_ = CurrentExceptionResult();
    return abort;
  }
}

size_t CurlTransfer::Write(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  transfer->throughCallbacks_ += bytes;
  if (!transfer->sink_) return bytes;
  // Any count other than `bytes` makes libcurl abort with a write error.
  return transfer->Shielded(size_t{0}, [&] { return transfer->sink_(data, bytes) ? bytes : 0; });
}

size_t CurlTransfer::Read(char* buffer, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  if (!transfer->source_) return 0;
  return transfer->Shielded(size_t{CURL_READFUNC_ABORT}, [&]() -> size_t {
    const std::optional<size_t> got = transfer->source_(buffer, size * count);
    if (!got) return CURL_READFUNC_ABORT;
    transfer->throughCallbacks_ += *got;
    if (*got == 0 && !transfer->AwaitAcknowledged()) return CURL_READFUNC_ABORT;
    return *got;
  });
}

size_t CurlTransfer::Header(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  transfer->throughCallbacks_ += bytes;
  if (!transfer->headerWatcher_) return bytes;
  // Any count other than `bytes` makes libcurl abort the transfer.
  return transfer->Shielded(size_t{0}, [&] {
    return transfer->headerWatcher_(std::string_view(data, bytes)) ? bytes : 0;
  });
}

int CurlTransfer::Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Called often while bytes flow and about once a second while none do,
  // in every stage (connecting, FTP commands, the body). Any other value
  // than 0 makes libcurl abort the transfer.
  auto* transfer = static_cast<CurlTransfer*>(self);
  return transfer->Shielded(1, [&] { return transfer->Moving() ? 0 : 1; });
}

int CurlTransfer::SocketMade(void* self, curl_socket_t fd, curlsocktype) {
  // Every socket that carries traffic: each connection made, and each an
  // FTP server opens to us (accepted). An error makes libcurl close the
  // socket and fail the transfer.
  auto* transfer = static_cast<CurlTransfer*>(self);
  return transfer->Shielded(int{CURL_SOCKOPT_ERROR}, [&] {
    transfer->wire_.Follow(fd);
    return int{CURL_SOCKOPT_OK};
  });
}

int CurlTransfer::SocketClosing(void* self, curl_socket_t fd) {
  static_cast<CurlTransfer*>(self)->wire_.Forget(fd);
  return close(fd);
}

bool CurlTransfer::Moving() {
  const TrafficWatch::Clock::time_point now = TrafficWatch::Clock::now();
  // Within the interval the last verdict stands: it was "moving", or the
  // transfer would be over.
  if (now < nextLook_) return true;
  nextLook_ = now + kTrafficLookInterval;
  const uint64_t wire = wire_.Moved();
  return traffic_.Moving(wire_.Complete() ? wire : throughCallbacks_, now);
}

bool CurlTransfer::AwaitAcknowledged() {
  while (wire_.Unacknowledged()) {
    if (!Moving()) return false;
    poll(nullptr, 0, kAcknowledgeCheckMs);
  }
  return true;
}

bool CurlTransfer::PerformRaw() {
  throughCallbacks_ = 0;
  nextLook_ = {};
  callbackFailure_ = TQ_OK;
  wire_.Restart();
  traffic_.Start(idleLimit_, TrafficWatch::Clock::now());
  const uint64_t failuresBefore = CurlAllocationFailures();
  code_ = Run();
  allocationFailed_ = CurlAllocationFailures() != failuresBefore;
  return code_ == CURLE_OK;
}

namespace {
// A failure of the multi interface as the transfer's result.
CURLcode TransferCode(CURLMcode code) { return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT; }
}  // namespace

CURLcode CurlTransfer::Run() {
  if (CURLMcode added = Curl()->multi_add_handle(multi_, curl_); added != CURLM_OK) return TransferCode(added);
  // Taken out however the transfer ends, also when the caller's cancel
  // unwinds from the wait below: unfinished, its connection is closed.
  struct Attached {
    CURLM* multi;
    CURL* curl;
    ~Attached() { Curl()->multi_remove_handle(multi, curl); }
  } const attached{multi_, curl_};
  for (int running = 1;;) {
    const CURLMcode stepped = Curl()->multi_perform(multi_, &running);
    if (stepped != CURLM_OK) return TransferCode(stepped);
    if (running == 0) break;
    platform::ActPendingCancel();
    const CURLMcode waited = Curl()->multi_poll(multi_, nullptr, 0, kStepWaitMs, nullptr);
    if (waited != CURLM_OK) return TransferCode(waited);
  }
  CURLcode result = CURLE_FAILED_INIT;
  int left = 0;
  while (const CURLMsg* message = Curl()->multi_info_read(multi_, &left))
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) result = message->data.result;
  return result;
}

TqResult CurlTransfer::Perform() {
  if (!PerformRaw()) return Failure();
  return HttpRefused() ? TQ_E_IO : TQ_OK;
}

TqResult CurlTransfer::Failure() const {
  if (callbackFailure_ != TQ_OK) return callbackFailure_;
  return code_ == CURLE_OUT_OF_MEMORY || allocationFailed_ ? TQ_E_NO_MEMORY : TQ_E_IO;
}

std::optional<uint64_t> CurlTransfer::AnnouncedLength() const {
  curl_off_t length = -1;
  if (Curl()->easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return std::nullopt;
  return static_cast<uint64_t>(length);
}

bool CurlTransfer::HttpRefused() const {
  long status = 0;
  Curl()->easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  char* scheme = nullptr;
  Curl()->easy_getinfo(curl_, CURLINFO_SCHEME, &scheme);
  const bool http = scheme && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
  return http && status >= 400;
}

}  // namespace tq
