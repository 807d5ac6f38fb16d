#pragma once
// HTTP and FTP transfers on libcurl: URL downloads, an FTP session that
// stores and fetches files and streams, and an HTTP target that takes
// multipart uploads. Everything runs on the caller's thread. A download
// lands in its file only when it completed (a temporary file renamed into
// place), so a failed one never leaves a partial or empty file behind.
#include <string>

#include "TqBase.h"
#include "core/net/CurlTransfer.h"

struct TqFtpRec {
  tq::CurlTransfer transfer;
  std::string root;  // "ftp://host:port/": remote names are relative to the login folder
  std::string user;  // empty: anonymous login
  std::string password;
};

struct TqHttpRec {
  tq::CurlTransfer transfer;
  std::string url;  // every upload posts here
};

namespace tq {

// Every call here gives 18 when libcurl cannot be loaded.

// 15 when the URL cannot be fetched, answers with an HTTP error status, or
// the file cannot be written; the file is then left as it was.
TqResult DownloadUrlToFile(const std::string& url, const std::string& path);
// Empties and rewinds the stream, then fills it; empty again on failure.
// 7: the body is larger than the stream limit (TransferLimits.h).
TqResult DownloadUrlToStream(const std::string& url, TqStreamRec* stream);

// Parses the URL and logs in. 3: not an ftp URL; 15: no connection or login.
TqResult CreateFtpSession(const wchar_t* url, TqFtpRec** out);
TqResult FtpUploadFile(TqFtpRec& ftp, const std::string& localPath, const std::wstring& remoteName);
TqResult FtpUploadStream(TqFtpRec& ftp, TqStreamRec* stream, const std::wstring& remoteName);
TqResult FtpDownloadFile(TqFtpRec& ftp, const std::wstring& remoteName, const std::string& localPath);
// 7: as for DownloadUrlToStream.
TqResult FtpDownloadStream(TqFtpRec& ftp, const std::wstring& remoteName, TqStreamRec* stream);

// Parses the URL and connects to its host and port. 3: not an http or https
// URL; 15: no connection.
TqResult CreateHttpTarget(const wchar_t* url, TqHttpRec** out);
// Posts the file or the whole stream; the reply body (up to its first zero
// byte, UTF-8) goes to *reply when reply is given and the server answered,
// also with a status of 400 or more (15).
TqResult HttpUploadFile(TqHttpRec& http, const std::string& localPath, const std::wstring& name, std::string* reply);
TqResult HttpUploadStream(TqHttpRec& http, TqStreamRec* stream, const std::wstring& name, std::string* reply);

}  // namespace tq
