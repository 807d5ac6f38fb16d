// HTTP and FTP exports: the common checks, then the transfers.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/ExportGate.h"
#include "core/net/Transfers.h"
#include "platform/Text.h"

using tq::Gate;

namespace {

// Paths and names as UTF-8; nothing for text that is not valid Unicode.
std::optional<std::string> Narrow(const wchar_t* text) { return platform::WideToUtf8Exact(text); }

// The reply as a malloc'ed wide string, or null for an empty reply.
TqResult HandOutReply(const std::string& reply, wchar_t** out) {
  *out = nullptr;
  // An empty reply leaves *out null, so the caller has nothing to free.
  if (reply.empty()) return TQ_OK;
  const std::wstring wide = platform::Utf8ToWide(reply);
  // Room for the characters and the terminator, which the copy below includes: "ok" takes three
  // wchar_t.
  auto* text = static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
  if (!text) return TQ_E_NO_MEMORY;
  std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  *out = text;
  return TQ_OK;
}

// The reply of an upload the server answered is handed out also when the
// upload fails for the answer's status; *reply is null when none came.
template <typename Upload>
TqResult UploadWithReply(wchar_t** reply, Upload&& upload) {
  return tq::Guarded([&] {
    std::string text;
    // A null reply pointer tells the upload to gather no text at all.
    const TqResult r = upload(reply ? &text : nullptr);
    if (!reply) return r;
    const TqResult handedOut = HandOutReply(text, reply);
    // The upload's own failure wins; when the upload succeeded, a failure to hand out the reply,
    // such as TQ_E_NO_MEMORY, is returned instead.
    return r != TQ_OK ? r : handedOut;
  });
}

}  // namespace

extern "C" {

TQAPI TqResult TqDownloadUrlFile(const wchar_t* url, const wchar_t* path) {
  if (TqResult r = Gate().In(url).In(path)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> target = Narrow(path);
    // An empty path is refused before any transfer starts.
    if (!target || target->empty()) return TQ_E_BAD_ARGUMENT;
    const std::optional<std::string> canonical = tq::CanonicalUrl(url, "http,https,ftp");
    // An unusable URL counts as an I/O failure when libcurl is loaded, and as a missing library
    // when it is not.
    if (!canonical) return tq::Curl() ? TQ_E_IO : TQ_E_NO_LIBRARY;
    return tq::DownloadUrlToFile(*canonical, *target);
  });
}

TQAPI TqResult TqDownloadUrlFileToStream(const wchar_t* url, TqStream stream) {
  if (TqResult r = Gate().In(url).In(stream)) return r;
  return tq::Guarded([&]() -> TqResult {
    // An unusable URL is a download that failed: the stream ends up empty.
    return tq::DownloadUrlToStream(tq::CanonicalUrl(url, "http,https,ftp").value_or(""), stream);
  });
}

TQAPI TqResult TqCreateFtp(const wchar_t* url, TqFtp* ftp) {
  if (TqResult r = Gate().In(url).Out(ftp)) return r;
  // The session code accepts only ftp URLs and logs in before the handle is handed out, so a wrong
  // host or login fails here.
  return tq::Guarded([&] { return tq::CreateFtpSession(url, ftp); });
}

TQAPI TqResult TqDestroyFtp(TqFtp ftp) {
  if (TqResult r = Gate().Handle(ftp)) return r;
  return tq::Guarded([&] {
    delete ftp;
    return TQ_OK;
  });
}

TQAPI TqResult TqFtpUpload(TqFtp ftp, const wchar_t* localPath, const wchar_t* remoteName) {
  if (TqResult r = Gate().Handle(ftp).In(localPath).In(remoteName)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> path = Narrow(localPath);
    // An empty path is not refused here; opening it fails and gives TQ_E_IO.
    if (!path) return TQ_E_BAD_ARGUMENT;
    return tq::FtpUploadFile(*ftp, *path, remoteName);
  });
}

TQAPI TqResult TqFtpUploadFromStream(TqFtp ftp, TqStream stream, const wchar_t* remoteName) {
  if (TqResult r = Gate().Handle(ftp).In(stream).In(remoteName)) return r;
  // The remote name passes unchanged; the transfer code percent-encodes it segment by segment.
  return tq::Guarded([&] { return tq::FtpUploadStream(*ftp, stream, remoteName); });
}

TQAPI TqResult TqFtpDownload(TqFtp ftp, const wchar_t* remoteName, const wchar_t* localPath) {
  if (TqResult r = Gate().Handle(ftp).In(remoteName).In(localPath)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> path = Narrow(localPath);
    // Unlike the upload, an empty target is refused at once, so no file is opened for it.
    if (!path || path->empty()) return TQ_E_BAD_ARGUMENT;
    return tq::FtpDownloadFile(*ftp, remoteName, *path);
  });
}

TQAPI TqResult TqFtpDownloadToStream(TqFtp ftp, const wchar_t* remoteName, TqStream stream) {
  if (TqResult r = Gate().Handle(ftp).In(remoteName).In(stream)) return r;
  return tq::Guarded([&] { return tq::FtpDownloadStream(*ftp, remoteName, stream); });
}

TQAPI TqResult TqCreateHttp(const wchar_t* url, TqHttp* http) {
  if (TqResult r = Gate().In(url).Out(http)) return r;
  // Only http and https URLs are taken, and the server must accept a connection before the handle
  // is handed out.
  return tq::Guarded([&] { return tq::CreateHttpTarget(url, http); });
}

TQAPI TqResult TqDestroyHttp(TqHttp http) {
  if (TqResult r = Gate().Handle(http)) return r;
  return tq::Guarded([&] {
    delete http;
    return TQ_OK;
  });
}

TQAPI TqResult TqHttpUpload(TqHttp http, const wchar_t* localPath, const wchar_t* name, wchar_t** reply) {
  // reply is not checked: it may be null when the caller wants no reply text.
  if (TqResult r = Gate().Handle(http).In(localPath).In(name)) return r;
  return tq::Guarded([&]() -> TqResult {
    const std::optional<std::string> path = Narrow(localPath);
    if (!path) return TQ_E_BAD_ARGUMENT;
    // The lambda runs within this call, so capturing path by reference is enough.
    return UploadWithReply(reply, [&](std::string* text) { return tq::HttpUploadFile(*http, *path, name, text); });
  });
}

TQAPI TqResult TqHttpUploadFromStream(TqHttp http, TqStream stream, const wchar_t* name, wchar_t** reply) {
  if (TqResult r = Gate().Handle(http).In(stream).In(name)) return r;
  // There is no path to narrow here, so the guard inside UploadWithReply is the only one.
  return UploadWithReply(reply, [&](std::string* text) { return tq::HttpUploadStream(*http, stream, name, text); });
}

}  // extern "C"
