#include "core/net/Transfers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/net/MultipartForm.h"
#include "core/net/ReplyLength.h"
#include "core/net/TransferLimits.h"
#include "core/objects/StreamRecord.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr size_t kPiece = 1u << 20;
constexpr size_t kMaxReplyBytes = 64u << 20;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a regular file for reading: a named pipe or a device would block or
// never end.
File OpenRegularFile(const std::string& path, uint64_t* size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = static_cast<uint64_t>(info.st_size);
  File file(fdopen(fd, "rb"));
  if (!file) close(fd);
  return file;
}

// Whether the file holds the text, read piece by piece; the file is
// rewound afterwards.
bool FileContains(FILE* file, std::string_view text) {
  std::vector<char> window;
  std::vector<char> piece(kPiece);
  bool found = false;
  rewind(file);
  for (size_t got; !found && (got = fread(piece.data(), 1, piece.size(), file)) > 0;) {
    window.insert(window.end(), piece.begin(), piece.begin() + got);
    found = std::search(window.begin(), window.end(), text.begin(), text.end()) != window.end();
    // Keep the end that could start a match running into the next piece.
    if (window.size() >= text.size()) window.erase(window.begin(), window.end() - (text.size() - 1));
  }
  rewind(file);
  return found;
}

bool MemoryContains(std::span<const uint8_t> bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Percent-encodes each path segment of a remote name; '/' stays a separator.
std::optional<std::string> RemotePath(CURL* curl, const std::wstring& name) {
  const std::optional<std::string> narrow = platform::WideToUtf8Exact(name);
  if (!narrow || narrow->empty()) return std::nullopt;
  std::string path;
  size_t start = 0;
  for (;;) {
    const size_t slash = narrow->find('/', start);
    const std::string segment = narrow->substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    for (unsigned char c : segment)
      if (c < 0x20 || c == 0x7F) return std::nullopt;  // would add lines to the FTP commands
    char* escaped = Curl()->easy_escape(curl, segment.c_str(), static_cast<int>(segment.size()));
    if (!escaped) return std::nullopt;
    path += escaped;
    Curl()->free(escaped);
    if (slash == std::string::npos) break;
    path += '/';
    start = slash + 1;
  }
  return path;
}

void BeginFtp(TqFtpRec& ftp, const std::string& url) {
  CurlTransfer& t = ftp.transfer;
  t.Begin(url);
  CURL* curl = t.Handle();
  // Direct, in active mode, binary: the session the server was set up for.
  Curl()->easy_setopt(curl, CURLOPT_PROXY, "");
  Curl()->easy_setopt(curl, CURLOPT_FTPPORT, "-");
  Curl()->easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  if (!ftp.user.empty()) {
    Curl()->easy_setopt(curl, CURLOPT_USERNAME, ftp.user.c_str());
    Curl()->easy_setopt(curl, CURLOPT_PASSWORD, ftp.password.c_str());
  }
}

// Sends `size` bytes from the source; fewer (the file shrank) fails the
// transfer instead of leaving a short remote file reported as whole.
std::function<std::optional<size_t>(char*, size_t)> ExactSource(std::function<size_t(char*, size_t)> read,
                                                                uint64_t size) {
  auto left = std::make_shared<uint64_t>(size);
  return [read = std::move(read), left](char* buffer, size_t room) -> std::optional<size_t> {
    if (*left == 0) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(*left, room));
    const size_t got = read(buffer, want);
    if (got == 0) return std::nullopt;
    *left -= got;
    return got;
  };
}

std::function<size_t(char*, size_t)> FileReader(FILE* file) {
  return [file](char* buffer, size_t size) { return fread(buffer, 1, size, file); };
}

std::function<size_t(char*, size_t)> MemoryReader(std::span<const uint8_t> bytes) {
  auto at = std::make_shared<size_t>(0);
  return [bytes, at](char* buffer, size_t size) {
    const size_t take = std::min(size, bytes.size() - *at);
    std::memcpy(buffer, bytes.data() + *at, take);
    *at += take;
    return take;
  };
}

TqResult UploadFtp(TqFtpRec& ftp, const std::wstring& remoteName, std::function<size_t(char*, size_t)> read,
                   uint64_t size) {
  const std::optional<std::string> path = RemotePath(ftp.transfer.Handle(), remoteName);
  if (!path) return TQ_E_BAD_ARGUMENT;
  BeginFtp(ftp, ftp.root + *path);
  Curl()->easy_setopt(ftp.transfer.Handle(), CURLOPT_UPLOAD, 1L);
  // No size given: libcurl then asks for the end, which waits until the
  // server has everything (CurlTransfer::SendFrom) before libcurl closes the
  // data connection. The source itself fails a file that shrank.
  ftp.transfer.SendFrom(ExactSource(std::move(read), size));
  return ftp.transfer.Perform();
}

TqResult DownloadFtp(TqFtpRec& ftp, const std::wstring& remoteName, std::function<bool(const char*, size_t)> sink) {
  const std::optional<std::string> path = RemotePath(ftp.transfer.Handle(), remoteName);
  if (!path) return TQ_E_BAD_ARGUMENT;
  BeginFtp(ftp, ftp.root + *path);
  ftp.transfer.ReceiveInto(std::move(sink));
  return ftp.transfer.Perform();
}

// Runs a download whose body goes to `path` only once it is whole.
TqResult IntoFile(const std::string& path, const std::function<TqResult(std::function<bool(const char*, size_t)>)>& run) {
  platform::AtomicFile file(path);
  if (!file.Open()) return TQ_E_IO;
  const TqResult r = run([&file](const char* data, size_t size) { return file.Write(data, size); });
  if (r != TQ_OK) return r;
  return file.Commit() ? TQ_OK : TQ_E_IO;
}

// Empties the stream, rewound, and gives back the memory it held.
void EmptyStream(TqStreamRec* stream) {
  SetStreamSize(stream, 0);
  SeekStream(stream, 0);
  SetStreamCapacity(stream, 0);
}

// The room for a body of `needed` bytes that may grow to `limit`: the limit
// halved as often as it still holds them. Moving from one such room to the
// next never copies more than half the limit, so that the old room and the
// new together stay within it even where the move copies.
uint64_t RoomWithin(uint64_t needed, uint64_t limit) {
  uint64_t room = limit;
  while (room / 2 >= needed && room > 1) room /= 2;
  return room;
}

// How much of an announced length is taken on the peer's word alone: the
// room for the first piece is the step of RoomWithin that holds this much of
// the body (so under twice this), or the whole body if smaller. Beyond it the
// room grows with what comes, step by step, where the stream's block grows
// by realloc, which moves the pages of a block this large rather than
// copying its bytes. A peer that announces a body it never sends thus costs
// at most that room of address space, never touched.
constexpr uint64_t kTakenOnTheWord = uint64_t{32} << 20;

// The room for the first `received` bytes of a body, within the limit: the
// step of RoomWithin that holds them, made ready for the body that the reply
// announced up to kTakenOnTheWord, and never more than that body needs. An
// announced length the body has passed, or that the limit could not hold,
// is not heeded.
uint64_t RoomFor(uint64_t received, std::optional<uint64_t> announced, uint64_t limit) {
  if (!announced || *announced < received || *announced > limit) return RoomWithin(received, limit);
  const uint64_t expected = std::max(received, std::min(*announced, kTakenOnTheWord));
  return std::min(RoomWithin(expected, limit), *announced);
}

// Room in the stream for the first `received` bytes of a body, within the
// limit: the room RoomFor gives, or, when the address space cannot hold that
// at once, the step of RoomWithin that holds them, or them alone. False when
// not even that can be had.
bool MakeRoom(TqStreamRec* stream, uint64_t received, std::optional<uint64_t> announced, uint64_t limit) {
  for (const uint64_t room : {RoomFor(received, announced, limit), RoomWithin(received, limit), received})
    if (room >= received && SetStreamCapacity(stream, room) == TQ_OK) return true;
  return false;
}

// Runs a download into the emptied, rewound stream; empty again on failure.
// 7 when the body goes past the stream limit (a server sending without end
// must not exhaust memory) or memory for it runs out. The pieces are
// appended as they come, into room made from the length the transfer
// announces where it gives one.
TqResult IntoStream(TqStreamRec* stream, const CurlTransfer& transfer,
                    const std::function<TqResult(std::function<bool(const char*, size_t)>)>& run) {
  EmptyStream(stream);
  const uint64_t limit = CurrentTransferLimits().streamBytes;
  uint64_t received = 0;
  bool noRoom = false;
  std::optional<uint64_t> announced;
  TqResult r = run([&](const char* data, size_t size) {
    if (received == 0) announced = transfer.AnnouncedLength();
    received += size;
    noRoom = received > limit || (StreamCapacity(*stream) < received && !MakeRoom(stream, received, announced, limit));
    return !noRoom && WriteStream(stream, data, size) == TQ_OK;
  });
  if (noRoom) r = TQ_E_NO_MEMORY;
  if (r != TQ_OK) EmptyStream(stream);
  return r;
}

// Fetches the URL, following redirects, into the sink. 15 also when the
// reply's announced length is unusable or differs from the body that came.
TqResult FetchUrl(CurlTransfer& transfer, const std::string& url, std::function<bool(const char*, size_t)> sink) {
  transfer.Begin(url);
  Curl()->easy_setopt(transfer.Handle(), CURLOPT_FOLLOWLOCATION, 1L);
  Curl()->easy_setopt(transfer.Handle(), CURLOPT_FAILONERROR, 1L);
  ReplyLengthCheck length;
  length.Watch(transfer);
  uint64_t received = 0;
  transfer.ReceiveInto([&received, &sink](const char* data, size_t size) {
    received += size;
    return sink(data, size);
  });
  const TqResult r = transfer.Perform();
  if (r != TQ_OK) return r;
  return length.Agrees(received) ? TQ_OK : TQ_E_IO;
}

// Why no transfer handle could be had: libcurl missing, or no memory.
TqResult NoTransfer() { return Curl() ? TQ_E_NO_MEMORY : TQ_E_NO_LIBRARY; }

TqResult Post(TqHttpRec& http, const std::wstring& name, const std::string& boundary,
              std::function<size_t(char*, size_t)> readContent, uint64_t contentSize, std::string* reply) {
  const std::optional<std::string> utf8Name = platform::WideToUtf8Exact(name);
  if (!utf8Name) return TQ_E_BAD_ARGUMENT;
  const MultipartForm form = BuildMultipartForm(boundary, *utf8Name);
  const uint64_t total = form.head.size() + contentSize + form.tail.size();
  // Head, content, tail as one body of the announced length.
  auto at = std::make_shared<uint64_t>(0);
  auto body = [&form, readContent = std::move(readContent), contentSize, at](char* buffer, size_t size) -> size_t {
    const uint64_t headEnd = form.head.size(), contentEnd = headEnd + contentSize;
    size_t got;
    if (*at < headEnd) {
      got = std::min<size_t>(size, headEnd - *at);
      std::memcpy(buffer, form.head.data() + *at, got);
    } else if (*at < contentEnd) {
      got = readContent(buffer, static_cast<size_t>(std::min<uint64_t>(size, contentEnd - *at)));
    } else {
      got = std::min<size_t>(size, form.tail.size() - (*at - contentEnd));
      std::memcpy(buffer, form.tail.data() + (*at - contentEnd), got);
    }
    *at += got;
    return got;
  };
  CurlTransfer& t = http.transfer;
  t.Begin(http.url);
  CURL* curl = t.Handle();
  Curl()->easy_setopt(curl, CURLOPT_PROXY, "");
  // Each upload has a connection of its own, closed after it. A server may
  // answer before it has read the whole body and never read the rest, and
  // one kept for later may be closed by the server meanwhile, which libcurl
  // meets only by sending the body again, which a body read from its source
  // cannot be.
  Curl()->easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  Curl()->easy_setopt(curl, CURLOPT_POST, 1L);
  Curl()->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total));
  // Taken off the handle and freed however the upload ends.
  struct Headers {
    CURL* curl;
    curl_slist* list = nullptr;
    ~Headers() {
      Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
      Curl()->slist_free_all(list);
    }
  } headers{curl};
  headers.list = Curl()->slist_append(nullptr, form.contentTypeHeader.c_str());
  headers.list = Curl()->slist_append(headers.list, "Expect:");
  Curl()->easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  t.SendFrom(ExactSource(std::move(body), total));
  std::string received;
  t.ReceiveInto([&received, reply](const char* data, size_t size) {
    if (!reply) return true;
    // A reply is a short text; a server that sends without end fails the
    // upload instead of exhausting memory.
    if (received.size() + size > kMaxReplyBytes) return false;
    received.append(data, size);
    return true;
  });
  const bool answered = t.PerformRaw();
  if (!answered) return t.Failure();
  // A refusal's text is handed back too: it is the server's reason.
  if (reply) *reply = received.substr(0, received.find('\0'));
  return t.HttpRefused() ? TQ_E_IO : TQ_OK;
}

}  // namespace

TqResult DownloadUrlToFile(const std::string& url, const std::string& path) {
  CurlTransfer transfer;
  if (!transfer.Valid()) return NoTransfer();
  return IntoFile(path, [&](std::function<bool(const char*, size_t)> sink) {
    return FetchUrl(transfer, url, std::move(sink));
  });
}

TqResult DownloadUrlToStream(const std::string& url, TqStreamRec* stream) {
  CurlTransfer transfer;
  return IntoStream(stream, transfer, [&](std::function<bool(const char*, size_t)> sink) -> TqResult {
    if (!transfer.Valid()) return NoTransfer();
    if (url.empty()) return TQ_E_IO;
    return FetchUrl(transfer, url, std::move(sink));
  });
}

TqResult CreateFtpSession(const wchar_t* url, TqFtpRec** out) {
  if (!Curl()) return TQ_E_NO_LIBRARY;
  const std::optional<std::string> canonical = CanonicalUrl(url, "ftp");
  if (!canonical) return TQ_E_BAD_ARGUMENT;
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(Curl()->url(), Curl()->url_cleanup);
  if (!parsed || Curl()->url_set(parsed.get(), CURLUPART_URL, canonical->c_str(), 0) != CURLUE_OK)
    return TQ_E_BAD_ARGUMENT;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (Curl()->url_get(parsed.get(), which, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string value(text);
    Curl()->free(text);
    return value;
  };
  const std::optional<std::string> host = part(CURLUPART_HOST, 0);
  const std::optional<std::string> port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host || host->empty() || !port) return TQ_E_BAD_ARGUMENT;
  auto ftp = std::make_unique<TqFtpRec>();
  if (!ftp->transfer.Valid()) return NoTransfer();
  ftp->root = "ftp://" + *host + ":" + *port + "/";
  ftp->user = part(CURLUPART_USER, CURLU_URLDECODE).value_or("");
  ftp->password = part(CURLUPART_PASSWORD, CURLU_URLDECODE).value_or("");
  // Logs in now, so a wrong host or login shows here; the session keeps
  // the connection for the transfers.
  BeginFtp(*ftp, ftp->root);
  Curl()->easy_setopt(ftp->transfer.Handle(), CURLOPT_NOBODY, 1L);
  if (ftp->transfer.Perform() != TQ_OK) return TQ_E_IO;
  *out = ftp.release();
  return TQ_OK;
}

TqResult FtpUploadFile(TqFtpRec& ftp, const std::string& localPath, const std::wstring& remoteName) {
  uint64_t size = 0;
  const File file = OpenRegularFile(localPath, &size);
  if (!file) return TQ_E_IO;
  return UploadFtp(ftp, remoteName, FileReader(file.get()), size);
}

TqResult FtpUploadStream(TqFtpRec& ftp, TqStreamRec* stream, const std::wstring& remoteName) {
  SeekStream(stream, 0);
  const std::span<const uint8_t> bytes = StreamBytes(*stream);
  return UploadFtp(ftp, remoteName, MemoryReader(bytes), bytes.size());
}

TqResult FtpDownloadFile(TqFtpRec& ftp, const std::wstring& remoteName, const std::string& localPath) {
  return IntoFile(localPath, [&](std::function<bool(const char*, size_t)> sink) {
    return DownloadFtp(ftp, remoteName, std::move(sink));
  });
}

TqResult FtpDownloadStream(TqFtpRec& ftp, const std::wstring& remoteName, TqStreamRec* stream) {
  return IntoStream(stream, ftp.transfer, [&](std::function<bool(const char*, size_t)> sink) {
    return DownloadFtp(ftp, remoteName, std::move(sink));
  });
}

TqResult CreateHttpTarget(const wchar_t* url, TqHttpRec** out) {
  if (!Curl()) return TQ_E_NO_LIBRARY;
  const std::optional<std::string> canonical = CanonicalUrl(url, "http,https");
  if (!canonical) return TQ_E_BAD_ARGUMENT;
  auto http = std::make_unique<TqHttpRec>();
  if (!http->transfer.Valid()) return NoTransfer();
  http->url = *canonical;
  // Connects now, so an unreachable server shows here. A connection made
  // only to connect is never reused by libcurl, so this probe goes with its
  // own handle and the uploads make theirs.
  CurlTransfer probe;
  if (!probe.Valid()) return NoTransfer();
  probe.Begin(http->url);
  Curl()->easy_setopt(probe.Handle(), CURLOPT_PROXY, "");
  Curl()->easy_setopt(probe.Handle(), CURLOPT_CONNECT_ONLY, 1L);
  if (!probe.PerformRaw()) return TQ_E_IO;
  *out = http.release();
  return TQ_OK;
}

TqResult HttpUploadFile(TqHttpRec& http, const std::string& localPath, const std::wstring& name, std::string* reply) {
  uint64_t size = 0;
  const File file = OpenRegularFile(localPath, &size);
  if (!file) return TQ_E_IO;
  const std::string boundary = ChooseBoundary([&](std::string_view text) { return FileContains(file.get(), text); });
  return Post(http, name, boundary, FileReader(file.get()), size, reply);
}

TqResult HttpUploadStream(TqHttpRec& http, TqStreamRec* stream, const std::wstring& name, std::string* reply) {
  SeekStream(stream, 0);
  const std::span<const uint8_t> bytes = StreamBytes(*stream);
  const std::string boundary = ChooseBoundary([&](std::string_view text) { return MemoryContains(bytes, text); });
  return Post(http, name, boundary, MemoryReader(bytes), bytes.size(), reply);
}

}  // namespace tq
