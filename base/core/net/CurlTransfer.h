#pragma once
// One libcurl easy handle set up the way every transfer of the SDK wants it:
// only http, https and ftp (redirects included), no signals, no user agent.
// A handle kept between transfers keeps its connection, so an FTP session
// logs in once. The transfer runs on the caller's thread in libcurl's steps
// (its multi interface, with a multi handle of its own that holds the
// connections), and between two steps the caller's cancel may act
// (platform/Cancellation.h): a transfer waiting on a silent server ends
// with its thread, its connection closed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "TqBase.h"
#include "core/net/ConnectionTraffic.h"
#include "core/net/CurlLibrary.h"
#include "core/net/TrafficWatch.h"

namespace tq {

// The URL in canonical form (unsafe characters percent-encoded, fragment
// dropped), or nothing when it does not parse or its scheme is not one of
// `schemes` (comma-separated, e.g. "http,https"); nothing too when libcurl
// cannot be loaded.
std::optional<std::string> CanonicalUrl(const wchar_t* url, const char* schemes);

class CurlTransfer {
 public:
  CurlTransfer();
  // An FTP connection still open is left with a goodbye (QUIT) whose reply
  // is awaited for a few seconds at most.
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // False when libcurl could not be loaded or gave no handle.
  bool Valid() const { return curl_ != nullptr; }
  CURL* Handle() const { return curl_; }

  // Clears the options of the last transfer (the connection stays) and
  // sets the common ones for `url`.
  void Begin(const std::string& url);

  // Where the body of a reply goes; returning false aborts the transfer.
  void ReceiveInto(std::function<bool(const char* data, size_t size)> sink);
  // Where the body of an upload comes from: fills up to `size` bytes and
  // gives the count; nothing (std::nullopt) aborts the transfer. Once it
  // gives 0 (the end), the end is passed on only when the peer has
  // acknowledged everything sent: libcurl closes an FTP data connection at
  // the end, and what its queue still held would then go unwatched.
  void SendFrom(std::function<std::optional<size_t>(char* buffer, size_t size)> source);
  // Where each header line of a reply goes (the ending included; for FTP,
  // each reply line of the server); returning false aborts the transfer.
  void WatchHeaders(std::function<bool(std::string_view line)> watcher);

  // Runs the transfer: 0 only when it completed whole and, for HTTP, the
  // status is below 400; otherwise Failure().
  TqResult Perform();
  // Runs it as it is, without looking at a status; whether it completed.
  bool PerformRaw();
  // Why the last transfer did not complete: 7 when memory ran out (one of
  // libcurl's allocations failed meanwhile, whatever code it then gave, or
  // a callback's did), 15 for anything else, also when the connection is
  // not made in time or too little goes either way for too long
  // (TransferLimits.h, TrafficWatch.h).
  TqResult Failure() const;
  // After a transfer that completed: whether it was HTTP answered with a
  // status of 400 or more.
  bool HttpRefused() const;
  // While a body comes: the length its reply announced (an HTTP reply's
  // Content-Length, an FTP server's size of the file), when it gave one. The
  // peer's word only: the body may end sooner or never come.
  std::optional<uint64_t> AnnouncedLength() const;

 private:
  static size_t Write(char* data, size_t size, size_t count, void* self);
  static size_t Read(char* buffer, size_t size, size_t count, void* self);
  static size_t Header(char* data, size_t size, size_t count, void* self);
  static int Progress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);
  static int SocketMade(void* self, curl_socket_t fd, curlsocktype purpose);
  static int SocketClosing(void* self, curl_socket_t fd);
  // Runs the work of a callback. An exception must not pass through
  // libcurl, which is C: it is kept as the transfer's failure, and the
  // callback gives libcurl `abort`, which ends the transfer.
  template <typename Value, typename Work>
  Value Shielded(Value abort, Work&& work) noexcept;
  // Whether the transfer still moves by the rule of TrafficWatch.h.
  bool Moving();
  // Waits until the peer has acknowledged all that was sent; false when
  // the transfer stalls meanwhile.
  bool AwaitAcknowledged();
  // Runs the transfer set on the handle to its end, as curl_easy_perform
  // would; what it ended with.
  CURLcode Run();

  CURLM* multi_ = nullptr;
  CURL* curl_ = nullptr;
  CURLcode code_ = CURLE_OK;        // what the last transfer ended with
  bool allocationFailed_ = false;   // one of libcurl's allocations failed in it
  TqResult callbackFailure_ = TQ_OK;  // an exception in one of its callbacks
  std::function<bool(const char*, size_t)> sink_;
  std::function<std::optional<size_t>(char*, size_t)> source_;
  std::function<bool(std::string_view)> headerWatcher_;
  // Watch for a transfer that stalls or trickles: what its connections
  // move on the wire (ConnectionTraffic.h), header lines and FTP replies as
  // well as bodies, counted on from one connection to the next (libcurl's
  // progress counts bodies only, and starts again at each redirect). The
  // bytes through the callbacks stand in only when a connection is not one
  // whose traffic the system reports.
  std::chrono::milliseconds idleLimit_{0};
  ConnectionTraffic wire_;
  uint64_t throughCallbacks_ = 0;
  TrafficWatch traffic_;
  TrafficWatch::Clock::time_point nextLook_{};  // when the counts are next read
};

}  // namespace tq
