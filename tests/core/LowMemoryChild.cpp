// Helper process of the low-memory tests; uses libTqBase.so through its
// exports, and lowers its own address-space limit (RLIMIT_AS) before the call
// under test, so that what that call allocates beyond it fails.
//   call <row> <http port> <ftp port> <folder>
//       runs the row's export once with ordinary arguments (which loads what
//       it needs), then, with 16 MiB of address space left, once more with a
//       60-million-character argument in the place the row names; the exit
//       code is what that call returned.
//   downloads <url> <body bytes> <count> <spare MiB> <results file>
//       downloads the URL, a body of the test server's pattern, once whole
//       (which loads the transfer library), then into a stream on each of
//       <count> threads at once, with <spare MiB> of
//       address space left beyond what the threads and their streams hold
//       when they start; writes to the file, for each download, its result
//       and 1 when the stream holds the whole body or 0 when not, all
//       separated by spaces.
//   picture <row> <spare MiB> <folder> <report>
//       an export given a large picture, without a limit and then with
//       <spare MiB> left (LowMemoryPictures.h).
// Exit codes beyond the results: 100 usage, 101 a step before the call
// failed (start-up, the handles, the limit).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AddressSpaceLimit.h"
#include "LowMemoryPictures.h"
#include "TqBase.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers end the process when operator new finds no memory, where
// the standard library throws std::bad_alloc; this child allocates as a
// program without them does, from malloc, which they let fail (the option
// below).
void* operator new(size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// Their allocator also hands free pages back to the system every few
// seconds, through a buffer it maps then; with the address space used up
// that mapping fails, and the runtime ends the process (or hangs in the
// attempt, its allocator locked). A program without them does no such
// thing, so the child switches it off.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1:allocator_release_to_os_interval_ms=-1";
}
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
  return "allocator_may_return_null=1:allocator_release_to_os_interval_ms=-1";
}
#endif

namespace {

using lowmemory::kMiB;
using lowmemory::LeaveSpare;

constexpr size_t kLongArgument = 60'000'000;
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// What the rows work with: a picture and a folder of the caller's, a stream
// with bytes in it, and sessions with the test servers.
struct Fixture {
  std::wstring folder;
  std::wstring picture;  // a small PNG in the folder
  std::wstring http;     // the HTTP server's address, ending in '/'
  TqImage image = nullptr;
  TqAlphaImage alphaImage = nullptr;
  TqStream stream = nullptr;
  TqFtp ftp = nullptr;
  TqHttp upload = nullptr;
};

bool Prepare(Fixture& f, const std::string& httpPort, const std::string& ftpPort, const std::string& folder) {
  f.folder = Wide(folder);
  f.picture = f.folder + L"/picture.png";
  f.http = Wide("http://127.0.0.1:" + httpPort + "/");
  const std::wstring ftp = Wide("ftp://tq:secret@127.0.0.1:" + ftpPort + "/");
  return TqCreateImage(8, 8, TQ_IMAGE_COLOR, &f.image) == TQ_OK &&
         TqCreateAlphaImage(8, 8, &f.alphaImage) == TQ_OK && TqSaveImage(f.image, f.picture.c_str(), 90) == TQ_OK &&
         TqCreateStream(&f.stream) == TQ_OK && TqWriteStream(f.stream, "bytes", 5, nullptr) == TQ_OK &&
         TqCreateFtp(ftp.c_str(), &f.ftp) == TQ_OK && TqCreateHttp((f.http + L"up").c_str(), &f.upload) == TQ_OK;
}

// One call of an export; `text` is the argument the row is about, the
// others are ordinary. Called first with an ordinary text, then with a long
// one made of the same text and many more characters.
struct Row {
  std::function<std::wstring(const Fixture&)> ordinary;
  std::function<TqResult(const Fixture&, const wchar_t* text)> call;
};

std::map<std::string, Row> Rows() {
  auto url = [](const Fixture& f) { return f.http + L"file/10"; };
  auto path = [](const Fixture& f) { return f.folder + L"/out.bin"; };
  auto picture = [](const Fixture& f) { return f.picture; };
  auto newPicture = [](const Fixture& f) { return f.folder + L"/new.png"; };
  auto name = [](const Fixture&) { return std::wstring(L"remote.bin"); };
  return {
      {"TqDownloadUrlFile:url",
       {url, [](const Fixture& f, const wchar_t* text) {
          return TqDownloadUrlFile(text, (f.folder + L"/d").c_str());
        }}},
      {"TqDownloadUrlFile:path",
       {path, [](const Fixture& f, const wchar_t* text) {
          return TqDownloadUrlFile((f.http + L"file/10").c_str(), text);
        }}},
      {"TqDownloadUrlFileToStream:url",
       {url, [](const Fixture& f, const wchar_t* text) { return TqDownloadUrlFileToStream(text, f.stream); }}},
      {"TqCreateFtp:url",
       {[](const Fixture&) { return std::wstring(L"ftp://127.0.0.1:1/"); },
        [](const Fixture&, const wchar_t* text) {
          TqFtp ftp = nullptr;
          const TqResult r = TqCreateFtp(text, &ftp);
          if (ftp) TqDestroyFtp(ftp);
          return r;
        }}},
      {"TqFtpUpload:localPath",
       {picture, [](const Fixture& f, const wchar_t* text) { return TqFtpUpload(f.ftp, text, L"remote.bin"); }}},
      {"TqFtpUpload:remoteName",
       {name, [](const Fixture& f, const wchar_t* text) { return TqFtpUpload(f.ftp, f.picture.c_str(), text); }}},
      {"TqFtpUploadFromStream:remoteName",
       {name, [](const Fixture& f, const wchar_t* text) { return TqFtpUploadFromStream(f.ftp, f.stream, text); }}},
      {"TqFtpDownload:remoteName",
       {name, [](const Fixture& f, const wchar_t* text) {
          return TqFtpDownload(f.ftp, text, (f.folder + L"/back.bin").c_str());
        }}},
      {"TqFtpDownload:localPath",
       {path, [](const Fixture& f, const wchar_t* text) { return TqFtpDownload(f.ftp, L"remote.bin", text); }}},
      {"TqFtpDownloadToStream:remoteName",
       {name, [](const Fixture& f, const wchar_t* text) { return TqFtpDownloadToStream(f.ftp, text, f.stream); }}},
      {"TqCreateHttp:url",
       {url, [](const Fixture&, const wchar_t* text) {
          TqHttp http = nullptr;
          const TqResult r = TqCreateHttp(text, &http);
          if (http) TqDestroyHttp(http);
          return r;
        }}},
      {"TqHttpUpload:localPath",
       {picture, [](const Fixture& f, const wchar_t* text) {
          return TqHttpUpload(f.upload, text, L"p.png", nullptr);
        }}},
      {"TqHttpUpload:name",
       {name, [](const Fixture& f, const wchar_t* text) {
          return TqHttpUpload(f.upload, f.picture.c_str(), text, nullptr);
        }}},
      {"TqHttpUploadFromStream:name",
       {name, [](const Fixture& f, const wchar_t* text) {
          return TqHttpUploadFromStream(f.upload, f.stream, text, nullptr);
        }}},
      {"TqLoadImage:path",
       {picture, [](const Fixture&, const wchar_t* text) {
          TqImage image = nullptr;
          const TqResult r = TqLoadImage(text, TQ_IMAGE_AUTO, &image);
          if (image) TqDestroyImage(image);
          return r;
        }}},
      {"TqLoadAlphaImage:path",
       {picture, [](const Fixture&, const wchar_t* text) {
          TqAlphaImage image = nullptr;
          const TqResult r = TqLoadAlphaImage(text, &image);
          if (image) TqDestroyAlphaImage(image);
          return r;
        }}},
      {"TqSaveImage:path",
       {newPicture, [](const Fixture& f, const wchar_t* text) { return TqSaveImage(f.image, text, 90); }}},
      {"TqSaveAlphaImage:path",
       {newPicture, [](const Fixture& f, const wchar_t* text) { return TqSaveAlphaImage(f.alphaImage, text, 90); }}},
      {"TqCreateImageWriter:path",
       {[](const Fixture& f) { return f.folder + L"/pages.pdf"; },
        [](const Fixture& f, const wchar_t* text) {
          TqImageWriter writer = nullptr;
          const TqResult r = TqCreateImageWriter(text, f.image, 90, &writer);
          if (writer) TqDestroyImageWriter(writer);
          return r;
        }}},
      {"TqOpenImageReader:path",
       {picture, [](const Fixture&, const wchar_t* text) {
          TqImageReader reader = nullptr;
          const TqResult r = TqOpenImageReader(text, &reader);
          if (reader) TqCloseImageReader(reader);
          return r;
        }}},
      {"TqCreateDir:path",
       {[](const Fixture& f) { return f.folder + L"/made"; },
        [](const Fixture&, const wchar_t* text) { return TqCreateDir(text); }}},
      {"TqDeleteDir:path",
       {[](const Fixture& f) { return f.folder + L"/made"; },
        [](const Fixture&, const wchar_t* text) { return TqDeleteDir(text); }}},
      {"TqWriteSdkMsg:format",
       {[](const Fixture&) { return std::wstring(L"%d"); },
        [](const Fixture&, const wchar_t* text) { return TqWriteSdkMsg(L"lowmemory", text, 1); }}},
      {"TqCreateClient:address",
       {[](const Fixture&) { return std::wstring(L"127.0.0.1"); },
        [](const Fixture&, const wchar_t* text) {
          TqClient client = nullptr;
          auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
          const TqResult r = TqCreateClient(text, 1, 1000, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client);
          if (client) TqDestroyClient(client);
          return r;
        }}},
  };
}

int Call(const std::string& name, const std::string& httpPort, const std::string& ftpPort, const std::string& folder) {
  const std::map<std::string, Row> rows = Rows();
  const auto row = rows.find(name);
  if (row == rows.end()) return 100;
  // One heap for every thread: a heap that a thread of the SDK made and left
  // would otherwise take the long text within room it holds already, beyond
  // the limit's reach.
  mallopt(M_ARENA_MAX, 1);
  Fixture f;
  if (TqInitSdk() != TQ_OK || !Prepare(f, httpPort, ftpPort, folder)) return 101;
  const std::wstring ordinary = row->second.ordinary(f);
  row->second.call(f, ordinary.c_str());
  std::wstring longText = ordinary;
  longText.resize(kLongArgument, L'a');
  if (!LeaveSpare(16 * kMiB)) return 101;
  // Ends at once: what the process would do on its way out is not under test
  // and has no room left.
  _exit(row->second.call(f, longText.c_str()));
}

// Whether the stream holds exactly `bytes` bytes of the test server's
// pattern (byte i is i * 7 % 251). Reads through a buffer on the stack, so
// that it needs no memory under the limit.
bool HoldsPattern(TqStream stream, uint64_t bytes) {
  uint64_t size = 0;
  if (TqGetStreamSize(stream, &size) != TQ_OK || size != bytes || TqSetStreamPointer(stream, 0) != TQ_OK)
    return false;
  uint8_t period[251];
  for (unsigned i = 0; i < sizeof period; ++i) period[i] = static_cast<uint8_t>(i * 7 % 251);
  uint8_t piece[16384];
  size_t phase = 0;
  for (uint64_t at = 0; at < bytes;) {
    uint32_t read = 0;
    if (TqReadStream(stream, piece, sizeof piece, &read) != TQ_OK || read == 0) return false;
    for (uint32_t i = 0; i < read; ++i) {
      if (piece[i] != period[phase]) return false;
      phase = phase + 1 == sizeof period ? 0 : phase + 1;
    }
    at += read;
  }
  return true;
}

int Downloads(const std::string& url, uint64_t bytes, int count, uint64_t spareMiB, const std::string& resultsFile) {
  if (TqInitSdk() != TQ_OK || count <= 0) return 101;
  const std::wstring wide = Wide(url);
  // A first download, whole, loads the transfer library before the limit,
  // as a program that has transferred before has it.
  {
    TqStream first = nullptr;
    const bool loaded = TqCreateStream(&first) == TQ_OK && TqDownloadUrlFileToStream(wide.c_str(), first) == TQ_OK &&
                        HoldsPattern(first, bytes);
    if (first) TqDestroyStream(first);
    if (!loaded) return 101;
  }
  std::vector<TqResult> results(static_cast<size_t>(count), -1);
  std::vector<char> whole(static_cast<size_t>(count), 0);
  std::latch ready(count), go(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      // The stream (and this thread's first allocations) before the limit.
      TqStream stream = nullptr;
      const bool made = TqCreateStream(&stream) == TQ_OK;
      ready.count_down();
      go.wait();
      results[static_cast<size_t>(i)] = made ? TqDownloadUrlFileToStream(wide.c_str(), stream) : 101;
      whole[static_cast<size_t>(i)] = made && HoldsPattern(stream, bytes);
      if (made) TqDestroyStream(stream);
    });
  ready.wait();
  const bool limited = LeaveSpare(spareMiB * kMiB);
  go.count_down();
  for (std::thread& thread : threads) thread.join();
  lowmemory::LiftLimit();
  if (!limited) return 101;
  std::ofstream file(resultsFile);
  for (size_t i = 0; i < results.size(); ++i) file << results[i] << ' ' << int{whole[i]} << ' ';
  return file.good() ? 0 : 101;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "call") == 0) return Call(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 6 && std::strcmp(argv[1], "picture") == 0)
    return lowmemory::RunPictureRow(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), argv[4],
                                    argv[5]);
  if (argc == 7 && std::strcmp(argv[1], "downloads") == 0)
    return Downloads(argv[2], std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]),
                     std::strtoull(argv[5], nullptr, 10), argv[6]);
  std::fprintf(stderr,
               "usage: call <row> <http port> <ftp port> <folder>"
               " | downloads <url> <body bytes> <count> <spare MiB> <results file>"
               " | picture <row> <spare MiB> <folder> <report>\n");
  return 100;
}
