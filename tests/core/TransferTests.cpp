// HTTP and FTP transfers against real servers on loopback: a Python HTTP
// server that records raw requests, and an FTP server of pyftpdlib.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PeerProcess.h"
#include "SocketTestSupport.h"
#include "TqBase.h"
#include "base/SdkFixture.h"
#include "core/net/TransferLimits.h"
#include "platform/Spawn.h"
#include "support/ReplacedFiles.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using nettest::PeerProcess;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::wstring Wide(const fs::path& path) { return path.wstring(); }

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

std::string StreamText(TqStream stream) {
  uint64_t size = 0;
  TqGetStreamSize(stream, &size);
  std::string bytes(size, '\0');
  TqSetStreamPointer(stream, 0);
  uint32_t read = 0;
  if (size) TqReadStream(stream, bytes.data(), static_cast<uint32_t>(size), &read);
  return bytes;
}

std::string ExpectedBody(const std::string& boundary, const std::string& name, const std::string& content) {
  return "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"filedata\"; filename=\"" + name +
         "\"\r\n" + "Content-Type: application/octet-stream; charset=utf-8\r\n" +
         "Content-Transfer-Encoding: binary\r\n\r\n" + content + "\r\n--" + boundary + "\r\n" +
         "Content-Disposition: form-data; name=\"submitted\"\r\n\r\nsubmit\r\n--" + boundary + "--\r\n";
}

const std::string kBoundary = "---------------------------8f47e588b935c2";

// A shortened stream limit, and shortened waits for the tests that run into
// them (a test that does not keeps the real waits, which a loaded machine's
// test servers never come near); the real figures come back when it goes.
class ShortLimits {
 public:
  static constexpr uint64_t kStreamBytes = 1u << 20;
  enum Waits { kRealWaits, kShortWaits };
  explicit ShortLimits(Waits waits, uint64_t streamBytes = kStreamBytes) {
    tq::TransferLimits limits = tq::CurrentTransferLimits();
    limits.streamBytes = streamBytes;
    if (waits == kShortWaits) limits.connect = limits.idle = std::chrono::seconds(1);
    tq::SetTransferLimitsForTests(limits);
  }
  // A window of its own for the rule on traffic; real connection waits.
  explicit ShortLimits(std::chrono::milliseconds idle) {
    tq::TransferLimits limits = tq::CurrentTransferLimits();
    limits.streamBytes = kStreamBytes;
    limits.idle = idle;
    tq::SetTransferLimitsForTests(limits);
  }
  ~ShortLimits() { tq::ResetTransferLimitsForTests(); }
};

// This process's resident memory from now on: the most it reached and what
// it holds, each above what it held at the start.
class ResidentMemory {
 public:
  ResidentMemory() {
    // Lowers the recorded peak to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = Field("VmRSS:");
  }
  int64_t PeakGrowth() const { return Field("VmHWM:") - start_; }
  int64_t Growth() const { return Field("VmRSS:") - start_; }

 private:
  static int64_t Field(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
      if (word == name) {
        int64_t kib = 0;
        status >> kib;
        return kib * 1024;
      }
    return 0;
  }
  int64_t start_ = 0;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A loopback port whose listener never accepts and whose queue is full: a
// new connection attempt gets no answer at all, as from a host that drops
// everything.
class BlackHole {
 public:
  BlackHole() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      (void)!connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~BlackHole() {
    for (int filler : fillers_) close(filler);
    close(listener_);
  }
  std::wstring Url(const char* scheme) const {
    return std::wstring(scheme, scheme + strlen(scheme)) + L"://127.0.0.1:" + std::to_wstring(port_) + L"/x";
  }

 private:
  int listener_ = -1;
  int fillers_[3] = {-1, -1, -1};
  uint16_t port_ = 0;
};

class HttpTransfers : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    fs::create_directories(record_);
    server_ = std::make_unique<PeerProcess>("tq_http_peer.py", std::vector<std::string>{record_.string()});
    ASSERT_NE(server_->Port(), 0) << "the HTTP test server did not start";
  }
  std::wstring Url(const std::string& path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(server_->Port()) + path;
    return std::wstring(url.begin(), url.end());
  }
  std::string Recorded(int request, const char* part) const {
    return ReadAll(record_ / ("request-" + std::to_string(request) + "." + part));
  }

  const fs::path dir_ = tqtest::TestDir();
  const fs::path record_ = dir_ / "requests";
  std::unique_ptr<PeerProcess> server_;
};

TEST_F(HttpTransfers, MultipartUploadIsByteExactAndHandsBackTheReply) {
  const fs::path photo = dir_ / "photo.jpg";
  WriteAll(photo, std::string("\xFF\xD8\x00", 3));
  TqHttp http = nullptr;
  ASSERT_EQ(TqCreateHttp(Url("/upload/file.php?reply=OK").c_str(), &http), TQ_OK);
  wchar_t* reply = nullptr;
  ASSERT_EQ(TqHttpUpload(http, Wide(photo).c_str(), L"photo.jpg", &reply), TQ_OK);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, L"OK");
  free(reply);
  const std::string body = Recorded(1, "body");
  EXPECT_EQ(body, ExpectedBody(kBoundary, "photo.jpg", std::string("\xFF\xD8\x00", 3)));
  EXPECT_EQ(Recorded(1, "line"), "POST /upload/file.php?reply=OK HTTP/1.1");
  const std::string headers = Recorded(1, "headers");
  EXPECT_NE(headers.find("Content-Type: multipart/form-data; boundary=" + kBoundary + "\r\n"), std::string::npos)
      << headers;
  EXPECT_NE(headers.find("Content-Length: " + std::to_string(body.size())), std::string::npos) << headers;
  EXPECT_EQ(headers.find("chunked"), std::string::npos);
  TqDestroyHttp(http);

  // An empty reply gives no text; without a reply pointer none is read.
  ASSERT_EQ(TqCreateHttp(Url("/upload").c_str(), &http), TQ_OK);
  reply = reinterpret_cast<wchar_t*>(1);
  ASSERT_EQ(TqHttpUpload(http, Wide(photo).c_str(), L"photo.jpg", &reply), TQ_OK);
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(TqHttpUpload(http, Wide(photo).c_str(), L"photo.jpg", nullptr), TQ_OK);
  EXPECT_EQ(Recorded(3, "line"), "POST /upload HTTP/1.1");
  TqDestroyHttp(http);
}

TEST_F(HttpTransfers, StreamUploadSendsTheWholeStreamWithSafeNameAndBoundary) {
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  // Content that holds the default boundary must get another one.
  const std::string content = "before\r\n--" + kBoundary + "\r\nafter";
  ASSERT_EQ(TqWriteStream(stream, content.data(), content.size(), nullptr), TQ_OK);  // position at the end
  TqHttp http = nullptr;
  ASSERT_EQ(TqCreateHttp(Url("/up").c_str(), &http), TQ_OK);
  struct Case {
    const wchar_t* name;
    std::string sent;
  };
  const Case cases[] = {
      {L"\u7167\u7247.jpg", "\xE7\x85\xA7\xE7\x89\x87.jpg"},
      {L"a\"b.jpg\r\nX-Injected: 1", "a%22b.jpg%0D%0AX-Injected: 1"},
  };
  int request = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(TqHttpUploadFromStream(http, stream, c.name, nullptr), TQ_OK);
    const std::string body = Recorded(++request, "body");
    const std::string headers = Recorded(request, "headers");
    const size_t at = headers.find("boundary=");
    ASSERT_NE(at, std::string::npos);
    const std::string boundary = headers.substr(at + 9, headers.find("\r\n", at) - at - 9);
    EXPECT_NE(boundary, kBoundary);
    EXPECT_EQ(boundary.size(), kBoundary.size());
    EXPECT_EQ(content.find(boundary), std::string::npos);
    EXPECT_EQ(body, ExpectedBody(boundary, c.sent, content));
    EXPECT_EQ(headers.find("X-Injected"), std::string::npos);
  }
  // In a file, the default boundary is found across the pieces it is read in.
  const std::string fileContent = std::string((1 << 20) - 10, 'x') + kBoundary + "tail";
  const fs::path file = dir_ / "holds-boundary.bin";
  WriteAll(file, fileContent);
  ASSERT_EQ(TqHttpUpload(http, Wide(file).c_str(), L"f.bin", nullptr), TQ_OK);
  const std::string headers = Recorded(++request, "headers");
  const size_t at = headers.find("boundary=");
  const std::string boundary = headers.substr(at + 9, headers.find("\r\n", at) - at - 9);
  EXPECT_NE(boundary, kBoundary);
  EXPECT_EQ(Recorded(request, "body"), ExpectedBody(boundary, "f.bin", fileContent));
  TqDestroyHttp(http);
  TqDestroyStream(stream);
}

TEST_F(HttpTransfers, DownloadsIntoFilesAndStreams) {
  const fs::path target = dir_ / "download.bin";
  ASSERT_EQ(TqDownloadUrlFile(Url("/file/3000000").c_str(), Wide(target).c_str()), TQ_OK);
  EXPECT_EQ(ReadAll(target), Pattern(3000000));
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  ASSERT_EQ(TqWriteStream(stream, "old contents", 12, nullptr), TQ_OK);
  ASSERT_EQ(TqDownloadUrlFileToStream(Url("/file/5000").c_str(), stream), TQ_OK);
  EXPECT_EQ(StreamText(stream), Pattern(5000));
  TqDestroyStream(stream);
  // A length with blanks around it, and a body that ends where the server
  // closes without announcing a length.
  for (const char* path : {"/raw?length=%203%20&body=3", "/raw?body=3"}) {
    ASSERT_EQ(TqDownloadUrlFile(Url(path).c_str(), Wide(target).c_str()), TQ_OK) << path;
    EXPECT_EQ(ReadAll(target), Pattern(3)) << path;
  }
}

// What a saved file meets on a real machine (links, owners, ACLs,
// attributes, a folder's default ACL, no /proc, a long path, a FIFO, device,
// socket or folder in its place, another user's file, a planted link, a
// lease), for a
// download into a file.
TEST_F(HttpTransfers, ADownloadKeepsWhatAReplacedFileWasAndGetsWhatTheFolderGives) {
  const std::wstring url = Url("/file/3000");
  const tqtest::FileWriterUnderTest writer{".bin", "old", [&](const std::string& path) {
    return TqDownloadUrlFile(url.c_str(), Wide(fs::path(path)).c_str()) == TQ_OK;
  }};
  tqtest::CheckReplacedFiles((dir_ / "conditions").string(), writer);
}

TEST_F(HttpTransfers, FailuresGiveFifteenAndLeaveNoPartialFile) {
  const fs::path folder = dir_ / "failures";
  fs::create_directories(folder);
  const fs::path kept = folder / "kept.bin";
  const fs::path absent = folder / "absent.bin";
  WriteAll(kept, "previous");
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  const std::wstring refused = L"http://127.0.0.1:" + std::to_wstring(nettest::FreePort()) + L"/file/10";
  // Replies whose announced length cannot be read, does not fit in 64 bits,
  // is given twice over, or is more than what arrived.
  const std::wstring urls[] = {Url("/status/404"),
                               Url("/status/500"),
                               Url("/truncated"),
                               Url("/raw?length=99999999999999999999&body=3"),
                               Url("/raw?length=18446744073709551616&body=3"),
                               Url("/raw?length=3abc&body=3"),
                               Url("/raw?length=-3&body=3"),
                               Url("/raw?length=0x3&body=3"),
                               Url("/raw?length=&body=3"),
                               Url("/raw?length=3&length=4&body=3"),
                               Url("/raw?length=5&body=3"),
                               refused,
                               Url("/redirect-file"),
                               L"file:///etc/hostname",
                               L"not a url"};
  for (const std::wstring& url : urls) {
    const std::string name(url.begin(), url.end());
    EXPECT_EQ(TqDownloadUrlFile(url.c_str(), Wide(absent).c_str()), TQ_E_IO) << name;
    EXPECT_FALSE(fs::exists(absent)) << name;
    EXPECT_EQ(TqDownloadUrlFile(url.c_str(), Wide(kept).c_str()), TQ_E_IO) << name;
    EXPECT_EQ(ReadAll(kept), "previous") << name;
    ASSERT_EQ(TqWriteStream(stream, "junk", 4, nullptr), TQ_OK);
    EXPECT_EQ(TqDownloadUrlFileToStream(url.c_str(), stream), TQ_E_IO) << name;
    EXPECT_EQ(StreamText(stream), "") << name;
  }
  // Nothing but the kept file in the folder: no temporary file stays.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) ++files;
  EXPECT_EQ(files, 1u);

  TqHttp http = nullptr;
  ASSERT_EQ(TqCreateHttp(Url("/up?status=500&reply=broken").c_str(), &http), TQ_OK);
  // A refusal still hands back the server's text.
  wchar_t* reply = nullptr;
  EXPECT_EQ(TqHttpUploadFromStream(http, stream, L"x", &reply), TQ_E_IO);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, L"broken");
  free(reply);
  reply = reinterpret_cast<wchar_t*>(1);
  EXPECT_EQ(TqHttpUpload(http, Wide(absent).c_str(), L"x", &reply), TQ_E_IO) << "no such local file";
  EXPECT_EQ(reply, nullptr) << "no answer, no text";
  TqDestroyHttp(http);
  // No server at the port: refused at creation.
  http = nullptr;
  EXPECT_EQ(TqCreateHttp(refused.c_str(), &http), TQ_E_IO);
  EXPECT_EQ(http, nullptr);

  for (const wchar_t* bad : {L"ftp://127.0.0.1/x", L"file:///tmp/x", L"nonsense"})
    EXPECT_EQ(TqCreateHttp(bad, &http), TQ_E_BAD_ARGUMENT) << bad;
  EXPECT_EQ(TqCreateHttp(nullptr, &http), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDownloadUrlFile(nullptr, L"/tmp/x"), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDownloadUrlFileToStream(Url("/file/1").c_str(), nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqHttpUpload(nullptr, L"/tmp/x", L"x", nullptr), TQ_E_NULL_HANDLE);

  // A server that goes away after the target was made fails the upload.
  ASSERT_EQ(TqCreateHttp(Url("/up").c_str(), &http), TQ_OK);
  server_.reset();
  EXPECT_EQ(TqHttpUploadFromStream(http, stream, L"x", nullptr), TQ_E_IO);
  TqDestroyHttp(http);
  TqDestroyStream(stream);
}

TEST_F(HttpTransfers, StalledServersAndUnansweredConnectsFailInsteadOfBlocking) {
  const nettest::Watchdog watchdog("a stalled transfer", std::chrono::seconds(120));
  // A server that takes the upload and never answers, reached with the real
  // waits; every call from here on meets the short ones.
  TqHttp stalling = nullptr;
  ASSERT_EQ(TqCreateHttp(Url("/stall-reply").c_str(), &stalling), TQ_OK);
  const ShortLimits limits(ShortLimits::kShortWaits);
  const fs::path target = dir_ / "stalled.bin";
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  const BlackHole hole;
  for (const std::wstring& url : {Url("/stall-headers"), Url("/stall-body"), hole.Url("http"), hole.Url("ftp")}) {
    const std::string name(url.begin(), url.end());
    EXPECT_EQ(TqDownloadUrlFile(url.c_str(), Wide(target).c_str()), TQ_E_IO) << name;
    EXPECT_FALSE(fs::exists(target)) << name;
    ASSERT_EQ(TqWriteStream(stream, "junk", 4, nullptr), TQ_OK);
    EXPECT_EQ(TqDownloadUrlFileToStream(url.c_str(), stream), TQ_E_IO) << name;
    EXPECT_EQ(StreamText(stream), "") << name;
  }
  TqHttp http = nullptr;
  EXPECT_EQ(TqCreateHttp(hole.Url("http").c_str(), &http), TQ_E_IO);
  EXPECT_EQ(http, nullptr);
  ASSERT_EQ(TqWriteStream(stream, "photo", 5, nullptr), TQ_OK);
  wchar_t* reply = nullptr;
  EXPECT_EQ(TqHttpUploadFromStream(stalling, stream, L"photo.jpg", &reply), TQ_E_IO);
  EXPECT_EQ(reply, nullptr);
  TqDestroyHttp(stalling);
  TqDestroyStream(stream);
}

TEST_F(HttpTransfers, AStreamDownloadStopsAtTheLimitAndAFileDownloadDoesNot) {
  const ShortLimits limits(ShortLimits::kRealWaits);
  const nettest::Watchdog watchdog("a download past the limit");
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  const std::string atLimit = "/file/" + std::to_string(ShortLimits::kStreamBytes);
  const std::string overLimit = "/file/" + std::to_string(ShortLimits::kStreamBytes + 1);
  ASSERT_EQ(TqDownloadUrlFileToStream(Url(atLimit).c_str(), stream), TQ_OK);
  EXPECT_EQ(StreamText(stream), Pattern(ShortLimits::kStreamBytes));
  for (const std::string& path : {overLimit, std::string("/endless")}) {
    EXPECT_EQ(TqDownloadUrlFileToStream(Url(path).c_str(), stream), TQ_E_NO_MEMORY) << path;
    EXPECT_EQ(StreamText(stream), "") << path;
  }
  const fs::path target = dir_ / "over-limit.bin";
  ASSERT_EQ(TqDownloadUrlFile(Url(overLimit).c_str(), Wide(target).c_str()), TQ_OK);
  EXPECT_EQ(ReadAll(target), Pattern(ShortLimits::kStreamBytes + 1));
  TqDestroyStream(stream);
}

TEST_F(HttpTransfers, AStreamDownloadHoldsNoMoreThanItsLimitWhateverThePeerAnnounces) {
  constexpr int64_t kLimit = 40 << 20;
  const ShortLimits limits(ShortLimits::kRealWaits, kLimit);
  const nettest::Watchdog watchdog("an endless download into a stream");
  // The transfer library comes in with the first download, not counted.
  ASSERT_EQ(TqDownloadUrlFile(Url("/file/10").c_str(), Wide(dir_ / "first.bin").c_str()), TQ_OK);
  // Once a process has freed large blocks, malloc serves blocks of up to
  // 32 MiB from its heap and keeps them resident when freed; measure as in
  // a fresh process, where every large block is mapped and given back.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // An endless body announced as 2^63-1 bytes, and one in chunks.
  for (const char* path : {"/endless?length=9223372036854775807", "/endless"}) {
    TqStream stream = nullptr;
    ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
    const ResidentMemory memory;
    EXPECT_EQ(TqDownloadUrlFileToStream(Url(path).c_str(), stream), TQ_E_NO_MEMORY) << path;
    EXPECT_EQ(StreamText(stream), "") << path;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators keep freed memory resident for a while.
    EXPECT_LT(memory.PeakGrowth(), kLimit + kLimit / 8) << path;
    EXPECT_LT(memory.Growth(), kLimit / 8) << path << ": the emptied stream gives its memory back";
#endif
    TqDestroyStream(stream);
  }
}

// Bodies larger than the room a download takes on the peer's word alone:
// announced, not announced (the body ends where the server closes), and
// announced as the whole stream limit but ending long before. Each ends as
// the curl command's download of the same URL in the same row, whole or
// failed, and at its peak holds about the memory of the body: the stream's
// room grows without a second copy of what it holds.
TEST_F(HttpTransfers, AStreamDownloadEndsAsCurlsAndHoldsAboutItsBody) {
  const nettest::Watchdog watchdog("large downloads into a stream", std::chrono::seconds(240));
  constexpr size_t kBody = 40000000;
  const std::string body = Pattern(kBody);
  struct Case {
    std::string path;
    int curlExit;  // 18: the body ended before its announced length
  };
  const Case cases[] = {
      {"/file/" + std::to_string(kBody), 0},
      {"/raw?body=" + std::to_string(kBody), 0},
      {"/raw?length=" + std::to_string(TQ_STREAM_DOWNLOAD_LIMIT) + "&body=" + std::to_string(kBody), 18},
  };
  // The transfer library comes in with the first download, not counted; and
  // memory is measured as in a fresh process (see the test above).
  ASSERT_EQ(TqDownloadUrlFile(Url("/file/10").c_str(), Wide(dir_ / "first.bin").c_str()), TQ_OK);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  for (const Case& c : cases) {
    const std::wstring url = Url(c.path);
    const platform::ProgramResult curl =
        platform::RunProgram({"curl", "-s", "-o", "/dev/null", std::string(url.begin(), url.end())}, 1 << 16, 120000);
    ASSERT_TRUE(curl.started && curl.exited) << c.path << ": curl did not run";
    ASSERT_EQ(curl.exitCode, c.curlExit) << c.path;
    TqStream stream = nullptr;
    ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
    const ResidentMemory memory;
    EXPECT_EQ(TqDownloadUrlFileToStream(url.c_str(), stream), curl.exitCode == 0 ? TQ_OK : TQ_E_IO) << c.path;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators copy a block to grow it. A second copy of
    // the body would take the peak to twice the body; the bound leaves room
    // for what the rest of the process (the test server, threads other tests
    // left winding down in a one-process run) holds meanwhile.
    EXPECT_LT(memory.PeakGrowth(), static_cast<int64_t>(kBody + kBody / 2)) << c.path;
#endif
    if (curl.exitCode == 0)
      EXPECT_TRUE(StreamText(stream) == body) << c.path;
    else
      EXPECT_EQ(StreamText(stream), "") << c.path;
    TqDestroyStream(stream);
  }
}

TEST_F(HttpTransfers, ATrickleFailsAndSlowHeadersCountAsTraffic) {
  const nettest::Watchdog watchdog("a trickling server", std::chrono::seconds(120));
  // The rule needs 4 bytes in every 4 s.
  const ShortLimits limits(std::chrono::seconds(4));
  const fs::path target = dir_ / "trickled.bin";
  // A byte every 1.5 s: never a gap of a whole window, but fewer than a
  // byte a second.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(TqDownloadUrlFile(Url("/trickle-body?every=1.5&bytes=20").c_str(), Wide(target).c_str()), TQ_E_IO);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_LT(SecondsSince(start), 20.0) << "failed within about a window, not when the body was whole";
  // Header lines every 0.25 s for 6 s, then the body: slow, but moving
  // (a loaded machine would have to hold the server back for a whole
  // window to fail this).
  ASSERT_EQ(TqDownloadUrlFile(Url("/trickle-headers?every=0.25&lines=24").c_str(), Wide(target).c_str()), TQ_OK);
  EXPECT_EQ(ReadAll(target), Pattern(4));
}

// A server that answers an upload at once after its headers, without
// reading the body (a body too large, a login missing), and then keeps the
// connection unread or closes it: the upload ends with that answer, as the
// curl command's does in the same row, whatever the server did not read.
// The common road beside them: a server that reads everything, then answers.
TEST_F(HttpTransfers, AnUploadAnsweredEarlyEndsWithTheAnswerAsCurlDoes) {
  const nettest::Watchdog watchdog("uploads answered early", std::chrono::seconds(240));
  struct Case {
    const char* path;
    const char* status;
    TqResult expected;
    bool closes;
  };
  const Case cases[] = {
      {"/up?reply=stored", "200", TQ_OK, false},
      {"/answer-early?status=413&reply=too%20large", "413", TQ_E_IO, false},
      {"/answer-early?status=413&reply=too%20large&close=1", "413", TQ_E_IO, true},
      {"/answer-early?status=401&reply=log%20in%20first", "401", TQ_E_IO, false},
      {"/answer-early?status=401&reply=log%20in%20first&close=1", "401", TQ_E_IO, true},
  };
  // The answer comes at once: room for a loaded machine, far below the idle
  // window that ends a stall.
  constexpr double kAnswerBound = 10.0;
  // A body the connection's buffers take in whole, and one they do not. A
  // server that closes a connection with a body unread resets it, and a
  // client still sending the body then may meet the reset before the answer
  // (the curl command as well, and any client slower than the server, as
  // under the sanitizers): the closing server closes as servers do after
  // such an answer, reading and dropping the rest of the body, and the
  // larger body goes to servers that keep the connection.
  for (const size_t size : {size_t{300000}, size_t{3000000}}) {
    for (const Case& c : cases) {
      if (c.closes && size > 300000) continue;
      SCOPED_TRACE(std::to_string(size) + " bytes");
      const std::string content = Pattern(size);
      const fs::path file = dir_ / "early.bin";
      WriteAll(file, content);
      TqStream stream = nullptr;
      ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
      ASSERT_EQ(TqWriteStream(stream, content.data(), static_cast<uint32_t>(content.size()), nullptr), TQ_OK);
      const std::wstring url = Url(c.path);
      // The plain client on the same row; no "Expect: 100-continue", as the
      // uploads send none (it would let the server answer before any body).
      const std::string urlText(url.begin(), url.end());
      const platform::ProgramResult curl = platform::RunProgram(
          {"curl", "-s", "-H", "Expect:", "-F", "filedata=@" + file.string(), "-w", "\n%{http_code}", urlText}, 1 << 20,
          60000);
      ASSERT_TRUE(curl.started && curl.exited) << c.path << ": curl did not run";
      EXPECT_EQ(curl.exitCode, 0) << c.path;
      const size_t codeAt = curl.output.rfind('\n');
      ASSERT_NE(codeAt, std::string::npos) << c.path;
      EXPECT_EQ(curl.output.substr(codeAt + 1), c.status) << c.path;
      const std::string curlReply = curl.output.substr(0, codeAt);

      TqHttp http = nullptr;
      ASSERT_EQ(TqCreateHttp(url.c_str(), &http), TQ_OK);
      for (const bool fromStream : {false, true}) {
        const std::string which = std::string(c.path) + (fromStream ? ", from a stream" : ", from a file");
        wchar_t* reply = nullptr;
        const Clock::time_point start = Clock::now();
        const TqResult r = fromStream ? TqHttpUploadFromStream(http, stream, L"early.bin", &reply)
                                      : TqHttpUpload(http, Wide(file).c_str(), L"early.bin", &reply);
        EXPECT_LT(SecondsSince(start), kAnswerBound) << which;
        EXPECT_EQ(r, c.expected) << which;
        ASSERT_NE(reply, nullptr) << which;
        EXPECT_EQ(std::wstring(reply), std::wstring(curlReply.begin(), curlReply.end())) << which;
        free(reply);
      }
      TqDestroyHttp(http);
      TqDestroyStream(stream);
    }
  }
}

class FtpTransfers : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    fs::create_directories(root_);
    server_ = std::make_unique<PeerProcess>("tq_ftp_peer.py", std::vector<std::string>{root_.string()});
    ASSERT_NE(server_->Port(), 0) << "the FTP test server did not start";
  }
  std::wstring Url(const std::string& login) const {
    const std::string url = "ftp://" + login + "127.0.0.1:" + std::to_string(server_->Port()) + "/";
    return std::wstring(url.begin(), url.end());
  }

  const fs::path dir_ = tqtest::TestDir();
  const fs::path root_ = dir_ / "ftproot";
  std::unique_ptr<PeerProcess> server_;
};

TEST_F(FtpTransfers, TenMegabytesRoundTripThroughFilesAndStreams) {
  std::string big(10 * 1024 * 1024, '\0');
  std::mt19937 random(5);
  for (char& c : big) c = static_cast<char>(random());
  const fs::path local = dir_ / "big.bin";
  WriteAll(local, big);
  TqFtp ftp = nullptr;
  ASSERT_EQ(TqCreateFtp(Url("tq:secret@").c_str(), &ftp), TQ_OK);
  ASSERT_EQ(TqFtpUpload(ftp, Wide(local).c_str(), L"big.bin"), TQ_OK);
  EXPECT_EQ(ReadAll(root_ / "big.bin"), big) << "stored byte for byte";
  const fs::path back = dir_ / "back.bin";
  ASSERT_EQ(TqFtpDownload(ftp, L"big.bin", Wide(back).c_str()), TQ_OK);
  EXPECT_EQ(ReadAll(back), big);

  // A stream left at its end still goes up whole; one with old contents
  // comes back with the remote file only.
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  ASSERT_EQ(TqWriteStream(stream, big.data(), 3 * 1024 * 1024 + 5, nullptr), TQ_OK);
  ASSERT_EQ(TqFtpUploadFromStream(ftp, stream, L"from stream.bin"), TQ_OK);
  EXPECT_EQ(ReadAll(root_ / "from stream.bin"), big.substr(0, 3 * 1024 * 1024 + 5));
  ASSERT_EQ(TqFtpDownloadToStream(ftp, L"big.bin", stream), TQ_OK);
  EXPECT_EQ(StreamText(stream), big);

  // A missing remote file: 15, no local file, an empty stream.
  const fs::path none = dir_ / "none.bin";
  EXPECT_EQ(TqFtpDownload(ftp, L"missing.bin", Wide(none).c_str()), TQ_E_IO);
  EXPECT_FALSE(fs::exists(none));
  EXPECT_EQ(TqFtpDownloadToStream(ftp, L"missing.bin", stream), TQ_E_IO);
  EXPECT_EQ(StreamText(stream), "");
  EXPECT_EQ(TqFtpUpload(ftp, Wide(none).c_str(), L"x.bin"), TQ_E_IO) << "no such local file";
  // Names that would add lines to the commands are refused.
  EXPECT_EQ(TqFtpUploadFromStream(ftp, stream, L"x\r\nDELE big.bin"), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqFtpUpload(ftp, nullptr, L"x"), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyFtp(ftp), TQ_OK);
  EXPECT_TRUE(fs::exists(root_ / "big.bin"));
  TqDestroyStream(stream);
}

// What a saved file meets on a real machine, for a file fetched over FTP.
TEST_F(FtpTransfers, ADownloadKeepsWhatAReplacedFileWasAndGetsWhatTheFolderGives) {
  WriteAll(root_ / "remote.bin", std::string(3000, 'r'));
  TqFtp ftp = nullptr;
  ASSERT_EQ(TqCreateFtp(Url("").c_str(), &ftp), TQ_OK);
  const tqtest::FileWriterUnderTest writer{".bin", "old", [&](const std::string& path) {
    return TqFtpDownload(ftp, L"remote.bin", Wide(fs::path(path)).c_str()) == TQ_OK;
  }};
  tqtest::CheckReplacedFiles((dir_ / "conditions").string(), writer);
  EXPECT_EQ(TqDestroyFtp(ftp), TQ_OK);
}

TEST_F(FtpTransfers, LoginsAndBadUrls) {
  TqFtp ftp = nullptr;
  EXPECT_EQ(TqCreateFtp(Url("tq:wrong@").c_str(), &ftp), TQ_E_IO);
  EXPECT_EQ(ftp, nullptr);
  ASSERT_EQ(TqCreateFtp(Url("").c_str(), &ftp), TQ_OK) << "no user: anonymous";
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  ASSERT_EQ(TqWriteStream(stream, "abc", 3, nullptr), TQ_OK);
  EXPECT_EQ(TqFtpUploadFromStream(ftp, stream, L"anon.txt"), TQ_OK);
  EXPECT_EQ(ReadAll(root_ / "anon.txt"), "abc");
  TqDestroyFtp(ftp);
  TqDestroyStream(stream);
  const std::wstring refused = L"ftp://127.0.0.1:" + std::to_wstring(nettest::FreePort()) + L"/";
  EXPECT_EQ(TqCreateFtp(refused.c_str(), &ftp), TQ_E_IO);
  for (const wchar_t* bad : {L"http://127.0.0.1/", L"nonsense", L""})
    EXPECT_EQ(TqCreateFtp(bad, &ftp), TQ_E_BAD_ARGUMENT) << bad;
  EXPECT_EQ(TqCreateFtp(nullptr, &ftp), TQ_E_BAD_ARGUMENT);
}

TEST_F(FtpTransfers, AStreamDownloadStopsAtTheLimit) {
  const ShortLimits limits(ShortLimits::kRealWaits);
  WriteAll(root_ / "at.bin", Pattern(ShortLimits::kStreamBytes));
  WriteAll(root_ / "over.bin", Pattern(ShortLimits::kStreamBytes + 1));
  TqFtp ftp = nullptr;
  ASSERT_EQ(TqCreateFtp(Url("").c_str(), &ftp), TQ_OK);
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  ASSERT_EQ(TqFtpDownloadToStream(ftp, L"at.bin", stream), TQ_OK);
  EXPECT_EQ(StreamText(stream), Pattern(ShortLimits::kStreamBytes));
  EXPECT_EQ(TqFtpDownloadToStream(ftp, L"over.bin", stream), TQ_E_NO_MEMORY);
  EXPECT_EQ(StreamText(stream), "");
  // The session goes on after the aborted transfer.
  ASSERT_EQ(TqFtpDownloadToStream(ftp, L"at.bin", stream), TQ_OK);
  EXPECT_EQ(StreamText(stream).size(), ShortLimits::kStreamBytes);
  TqDestroyFtp(ftp);
  TqDestroyStream(stream);
}

TEST_F(FtpTransfers, AServerThatStopsAnsweringFailsEveryCall) {
  const nettest::Watchdog watchdog("a transfer with a silent FTP server", std::chrono::seconds(120));
  WriteAll(root_ / "file.bin", "contents");
  TqFtp ftp = nullptr;
  ASSERT_EQ(TqCreateFtp(Url("").c_str(), &ftp), TQ_OK);
  // Logged in with the real waits; every call from here on meets the short
  // ones.
  const ShortLimits limits(ShortLimits::kShortWaits);
  server_->Freeze();
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  ASSERT_EQ(TqWriteStream(stream, "abc", 3, nullptr), TQ_OK);
  const fs::path local = dir_ / "file.bin";
  EXPECT_EQ(TqFtpDownload(ftp, L"file.bin", Wide(local).c_str()), TQ_E_IO);
  EXPECT_FALSE(fs::exists(local));
  EXPECT_EQ(TqFtpDownloadToStream(ftp, L"file.bin", stream), TQ_E_IO);
  EXPECT_EQ(TqFtpUploadFromStream(ftp, stream, L"up.bin"), TQ_E_IO);
  TqDestroyFtp(ftp);
  // Connected (the kernel takes it) but never greeted.
  TqFtp silent = nullptr;
  EXPECT_EQ(TqCreateFtp(Url("").c_str(), &silent), TQ_E_IO);
  EXPECT_EQ(silent, nullptr);
  TqDestroyStream(stream);
}

TEST_F(FtpTransfers, DestroyReturnsWithinSecondsWhateverTheServerDoes) {
  const nettest::Watchdog watchdog("leaving a silent FTP server", std::chrono::seconds(150));
  // The goodbye's reply is awaited 2 s at most; a loaded machine gets room.
  constexpr double kDestroyBound = 10.0;
  // A server that stops answering between transfers, met with the real
  // waits.
  TqFtp ftp = nullptr;
  ASSERT_EQ(TqCreateFtp(Url("").c_str(), &ftp), TQ_OK);
  server_->Freeze();
  Clock::time_point start = Clock::now();
  EXPECT_EQ(TqDestroyFtp(ftp), TQ_OK);
  EXPECT_LT(SecondsSince(start), kDestroyBound);

  // One that answers a download with 150, opens no data connection and
  // answers nothing more.
  WriteAll(root_ / "file.bin", "contents");
  const PeerProcess silent("tq_ftp_peer.py", {root_.string(), "silent-retr"});
  ASSERT_NE(silent.Port(), 0);
  const std::wstring url = L"ftp://127.0.0.1:" + std::to_wstring(silent.Port()) + L"/";
  ASSERT_EQ(TqCreateFtp(url.c_str(), &ftp), TQ_OK);
  const ShortLimits limits(ShortLimits::kShortWaits);
  const fs::path local = dir_ / "file.bin";
  start = Clock::now();
  EXPECT_EQ(TqFtpDownload(ftp, L"file.bin", Wide(local).c_str()), TQ_E_IO);
  EXPECT_LT(SecondsSince(start), 1.0 + kDestroyBound) << "failed within about the idle time";
  EXPECT_FALSE(fs::exists(local));
  start = Clock::now();
  EXPECT_EQ(TqDestroyFtp(ftp), TQ_OK);
  EXPECT_LT(SecondsSince(start), kDestroyBound);
}

}  // namespace

namespace {

// Peers that move slowly but steadily, or stop, in either direction of
// every upload and download export. The rule on traffic gets a short
// window, so that the socket queues of loopback hide far more than a
// window's worth: what the client hands to its socket, and what arrives
// before libcurl can pass it on (a long header line or FTP reply, as a TLS
// record would be).
class PacedTransfers : public SdkTest {
 protected:
  // How the peers of one row of a table behave, and what each direction
  // moves.
  struct Peers {
    std::string upload;    // the content every upload sends
    std::string download;  // what every download is sent
    // The upload's path on the HTTP peer; the tag names it in the record.
    std::function<std::string(const std::string& tag)> httpUploadPath;
    std::string httpDownloadPath;
    std::string ftpMode;  // the FTP peer's mode
  };
  struct Row {
    std::string tag;  // names the row's files and requests
    const char* condition;
    Peers peers;
    TqResult uploads;
    std::optional<TqResult> downloads;  // nothing: the row runs uploads only
  };
  struct Export {
    const char* name;
    bool upload;
    // Runs the transfer; on success, what arrived (remote or local) is
    // compared with what was sent.
    std::function<TqResult(std::string* arrived, std::string* sent)> run;
  };

  void SetUp() override {
    SdkTest::SetUp();
    fs::create_directories(record_);
    fs::create_directories(root_);
  }

  static std::wstring HttpUrl(const PeerProcess& peer, const std::string& path) {
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + path;
    return std::wstring(url.begin(), url.end());
  }

  // The body of the one recorded request whose line carries the tag; empty
  // when the peer recorded none (it records only what it read whole).
  std::string RecordedBody(const std::string& tag) const {
    for (const auto& entry : fs::directory_iterator(record_)) {
      const fs::path line = entry.path();
      if (line.extension() != ".line" || ReadAll(line).find("tag=" + tag + " ") == std::string::npos) continue;
      return ReadAll(fs::path(line).replace_extension(".body"));
    }
    return "";
  }

  // The eight exports against the row's peers, each with files and names
  // of its own: every FTP export has a peer of its own too.
  std::vector<Export> EveryExport(const Row& row, const PeerProcess& http) {
    const std::string tag = row.tag;
    const Peers& peers = row.peers;
    auto streamOf = [](const std::string& bytes) {
      TqStream stream = nullptr;
      if (TqCreateStream(&stream) == TQ_OK) TqWriteStream(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
      return stream;
    };
    auto httpUpload = [=, this, &http](bool fromFile) {
      return [=, this, &http](std::string* arrived, std::string* sent) -> TqResult {
        const std::string name = tag + (fromFile ? "-file" : "-stream");
        TqHttp target = nullptr;
        if (TqCreateHttp(HttpUrl(http, peers.httpUploadPath(name)).c_str(), &target) != TQ_OK) return TQ_E_FAILED;
        TqResult r;
        if (fromFile) {
          const fs::path local = dir_ / (name + ".up");
          WriteAll(local, peers.upload);
          r = TqHttpUpload(target, Wide(local).c_str(), L"paced.bin", nullptr);
        } else {
          const TqStream stream = streamOf(peers.upload);
          r = TqHttpUploadFromStream(target, stream, L"paced.bin", nullptr);
          TqDestroyStream(stream);
        }
        TqDestroyHttp(target);
        *arrived = RecordedBody(name);
        *sent = ExpectedBody(kBoundary, "paced.bin", peers.upload);
        return r;
      };
    };
    auto httpDownload = [=, this, &http](bool toFile) {
      return [=, this, &http](std::string* arrived, std::string* sent) -> TqResult {
        *sent = peers.download;
        if (toFile) {
          const fs::path local = dir_ / (tag + "-http.down");
          const TqResult r = TqDownloadUrlFile(HttpUrl(http, peers.httpDownloadPath).c_str(), Wide(local).c_str());
          *arrived = ReadAll(local);
          return r;
        }
        const TqStream stream = streamOf("");
        const TqResult r = TqDownloadUrlFileToStream(HttpUrl(http, peers.httpDownloadPath).c_str(), stream);
        *arrived = StreamText(stream);
        TqDestroyStream(stream);
        return r;
      };
    };
    // Logs in to a peer of its own and runs the transfer on the session.
    auto ftp = [=, this](const std::function<TqResult(TqFtp)>& transfer) -> TqResult {
      const PeerProcess peer("tq_ftp_peer.py", {root_.string(), peers.ftpMode});
      const std::wstring url = L"ftp://127.0.0.1:" + std::to_wstring(peer.Port()) + L"/";
      TqFtp session = nullptr;
      if (peer.Port() == 0 || TqCreateFtp(url.c_str(), &session) != TQ_OK) return TQ_E_FAILED;
      const TqResult r = transfer(session);
      TqDestroyFtp(session);
      return r;
    };
    auto ftpUpload = [=, this](bool fromFile) {
      return [=, this](std::string* arrived, std::string* sent) -> TqResult {
        const std::string name = tag + (fromFile ? "-file" : "-stream") + ".bin";
        const std::wstring remote(name.begin(), name.end());
        const TqResult r = ftp([&](TqFtp session) {
          if (fromFile) {
            const fs::path local = dir_ / (name + ".up");
            WriteAll(local, peers.upload);
            return TqFtpUpload(session, Wide(local).c_str(), remote.c_str());
          }
          const TqStream stream = streamOf(peers.upload);
          const TqResult sentResult = TqFtpUploadFromStream(session, stream, remote.c_str());
          TqDestroyStream(stream);
          return sentResult;
        });
        *arrived = ReadAll(root_ / name);
        *sent = peers.upload;
        return r;
      };
    };
    auto ftpDownload = [=, this](bool toFile) {
      return [=, this](std::string* arrived, std::string* sent) -> TqResult {
        // A long name, which the slow peer's reply opening the download
        // repeats.
        const std::string name = std::string(230, 'n') + "-" + tag + (toFile ? "-file" : "-stream");
        const std::wstring remote(name.begin(), name.end());
        WriteAll(root_ / name, peers.download);
        *sent = peers.download;
        return ftp([&](TqFtp session) {
          if (toFile) {
            const fs::path local = dir_ / (tag + "-ftp.down");
            const TqResult r = TqFtpDownload(session, remote.c_str(), Wide(local).c_str());
            *arrived = ReadAll(local);
            return r;
          }
          const TqStream stream = streamOf("");
          const TqResult r = TqFtpDownloadToStream(session, remote.c_str(), stream);
          *arrived = StreamText(stream);
          TqDestroyStream(stream);
          return r;
        });
      };
    };
    return {
        {"TqHttpUpload", true, httpUpload(true)},
        {"TqHttpUploadFromStream", true, httpUpload(false)},
        {"TqFtpUpload", true, ftpUpload(true)},
        {"TqFtpUploadFromStream", true, ftpUpload(false)},
        {"TqDownloadUrlFile", false, httpDownload(true)},
        {"TqDownloadUrlFileToStream", false, httpDownload(false)},
        {"TqFtpDownload", false, ftpDownload(true)},
        {"TqFtpDownloadToStream", false, ftpDownload(false)},
    };
  }

  // Every export of every row side by side, each on a thread of its own,
  // as callers may run them; every one meets its own connections.
  void RunTable(const std::vector<Row>& rows, const PeerProcess& http) {
    struct Job {
      const Row* row;
      Export exported;
      TqResult result = TQ_E_FAILED;
      std::string arrived, sent;
    };
    std::vector<Job> jobs;
    for (const Row& row : rows)
      for (Export& exported : EveryExport(row, http))
        if (exported.upload || row.downloads) jobs.push_back({&row, std::move(exported), TQ_E_FAILED, {}, {}});
    std::vector<std::thread> threads;
    for (Job& job : jobs) threads.emplace_back([&job] { job.result = job.exported.run(&job.arrived, &job.sent); });
    for (std::thread& thread : threads) thread.join();
    for (const Job& job : jobs) {
      const TqResult expected = job.exported.upload ? job.row->uploads : *job.row->downloads;
      EXPECT_EQ(job.result, expected) << job.exported.name << ", " << job.row->condition;
      if (expected == TQ_OK) {
        EXPECT_TRUE(job.arrived == job.sent) << job.exported.name << ", " << job.row->condition << ": "
                                             << job.arrived.size() << " bytes of " << job.sent.size()
                                             << " arrived, or others";
      } else {
        EXPECT_NE(job.arrived, job.sent) << job.exported.name << ", " << job.row->condition
                                         << ": reported failed, yet whole";
      }
    }
  }

  const fs::path dir_ = tqtest::TestDir();
  const fs::path record_ = dir_ / "requests";
  const fs::path root_ = dir_ / "ftproot";
};

TEST_F(PacedTransfers, ASteadyPeerFinishesAndOneThatStopsFailsInEitherDirection) {
  const nettest::Watchdog watchdog("paced transfers", std::chrono::seconds(120));
  // Peers with the smallest receive buffer the system allows, so that each
  // read reopens the receive window and shows on the wire: a reader taking
  // 100 bytes each 0.1 s. The rule needs 3 bytes in every 2.5 s.
  const ShortLimits limits(std::chrono::milliseconds(2500));
  const PeerProcess http("tq_http_peer.py", {record_.string(), "small-window"});
  ASSERT_NE(http.Port(), 0) << "the HTTP test server did not start";
  // Uploads: what the peer takes at 1000 bytes a second. Downloads: the peer
  // sends everything at 100 bytes a second, with a header line (a large
  // cookie) or an FTP reply that alone takes longer than a window. A peer
  // that stops: an upload's reader takes 1000 bytes, the FTP peer sends as
  // many, then nothing; the HTTP peer sends its head and a few bytes.
  const std::string upload = Pattern(5000);
  const std::vector<Row> rows = {
      {"steady", "a slow but steady peer",
       {upload, Pattern(100), [](const std::string& tag) { return "/paced-read?tag=" + tag; },
        "/paced-send?bytes=100&line=400", "slow"},
       TQ_OK, TQ_OK},
      {"stops", "a peer that stops",
       {upload, Pattern(3000), [](const std::string& tag) { return "/paced-read?stop=1000&tag=" + tag; },
        "/paced-send?bytes=3000&line=40&stop=10", "stop"},
       TQ_E_IO, TQ_E_IO},
  };
  RunTable(rows, http);
}

// The same through the system's usual buffers, where TCP shows a reader's
// progress only in steps of about a whole receive buffer: a reader above the
// rate the header states finishes, one well below it counts as stalled. The
// figures scale with the window (the header's are for
// TQ_TRANSFER_IDLE_SECONDS); the bodies are just larger than a receive
// buffer holds, so that they meet a full one.
TEST_F(PacedTransfers, ThroughTheUsualBuffersAReaderAboveTheStatedRateFinishes) {
  const nettest::Watchdog watchdog("paced transfers through the usual buffers", std::chrono::seconds(120));
  // The header's figure: a reader must take in 2.5 KB a second.
  constexpr int64_t kStatedBytesPerWindow = int64_t{2500} * TQ_TRANSFER_IDLE_SECONDS;
  constexpr std::chrono::milliseconds kWindow{5000};
  constexpr int kAbove = static_cast<int>(kStatedBytesPerWindow * 6 / 5 * 1000 / kWindow.count());
  constexpr int kBelow = static_cast<int>(kStatedBytesPerWindow / 4 * 1000 / kWindow.count());
  const ShortLimits limits(kWindow);
  const PeerProcess http("tq_http_peer.py", {record_.string()});
  ASSERT_NE(http.Port(), 0) << "the HTTP test server did not start";
  const std::string body = Pattern(300000);
  auto peersAt = [&body](int rate) {
    const std::string pace = "rate=" + std::to_string(rate);
    return Peers{body, body, [pace](const std::string& tag) { return "/steady-read?" + pace + "&tag=" + tag; },
                 "/steady-send?bytes=" + std::to_string(body.size()) + "&" + pace, "steady=" + std::to_string(rate)};
  };
  // A download's reader is the export itself, which takes everything as it
  // comes: any steady sender is seen byte by byte (the small-window table).
  const std::vector<Row> rows = {
      {"above", "a steady peer above the stated rate", peersAt(kAbove), TQ_OK, TQ_OK},
      {"below", "a reader at a quarter of the stated rate", peersAt(kBelow), TQ_E_IO, std::nullopt},
  };
  RunTable(rows, http);
}

}  // namespace
