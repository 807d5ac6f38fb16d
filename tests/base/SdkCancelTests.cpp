// A host thread cancelled (pthread_cancel) inside an export ends cancelled,
// the process goes on, and another thread then uses the same family: nothing
// the export held stays locked. Rows run in child processes (forked from
// this one, which never starts the SDK), which must end normally; a hang
// ends one by its alarm. The table over every export runs its rows one
// after another in a shared child; the other rows each have a child.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PeerProcess.h"
#include "ExportCalls.h"
#include "TqBase.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Far beyond any row's work; a row still running then is taken as hung.
constexpr unsigned kRowSeconds = 90;
// How long a cancelled thread may take to end: a hang, not a slow machine.
constexpr int kJoinSeconds = 30;

enum class Ended { kCancelled, kReturned, kHung };

struct ThreadWork {
  std::function<void()> work;
  bool cancelFirst;
  std::atomic<bool> workReturned{false};
};

void* RunWork(void* argument) {
  auto* run = static_cast<ThreadWork*>(argument);
  if (run->cancelFirst) pthread_cancel(pthread_self());
  run->work();
  run->workReturned.store(true);
  // The thread's next cancellation point after the call.
  pthread_testcancel();
  return nullptr;
}

// Runs `work` on a new thread, with a cancel pending from its start or sent
// after 100 ms. `workReturned` tells whether the work came back before the
// thread ended.
Ended RunCancelled(std::function<void()> work, bool cancelFirst, bool* workReturned = nullptr) {
  ThreadWork run{std::move(work), cancelFirst};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RunWork, &run) != 0) return Ended::kHung;
  if (!cancelFirst) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_cancel(thread);
  }
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += kJoinSeconds;
  void* result = nullptr;
  if (pthread_timedjoin_np(thread, &result, &deadline) != 0) return Ended::kHung;
  if (workReturned) *workReturned = run.workReturned.load();
  return result == PTHREAD_CANCELED ? Ended::kCancelled : Ended::kReturned;
}

// Runs `work` on another thread, not cancelled; what it gave.
TqResult OnAnotherThread(const std::function<TqResult()>& work) {
  TqResult result = -1;
  std::thread([&] { result = work(); }).join();
  return result;
}

std::string Describe(Ended ended) {
  return ended == Ended::kCancelled ? "" : ended == Ended::kReturned ? "thread not cancelled" : "thread not ended";
}

struct Export {
  const char* name;
  std::function<TqResult()> callWithZeros;
};

#define TQ_RESULT_EXPORT(name) {#name, [] { return CallWithZeros(&name); }},
#define TQ_OTHER_EXPORT(name)
const std::vector<Export> kExports = {
#include "SdkExportList.inc"
};
#undef TQ_RESULT_EXPORT
#undef TQ_OTHER_EXPORT

bool SdkStarted() {
  TqSdkCfgInfo flags = 0;
  return TqGetSdkCfgInfo(&flags) == TQ_OK && (flags & 1u) != 0;
}

// Runs rows[first..] one after another in a child process (the SDK started
// before each row, as a row may end it), each row under its own alarm. The
// child tells the parent each row it starts through a pipe. Returns the
// index of the row that went wrong with what went wrong, or rows.size().
std::pair<size_t, std::string> InOneChild(const std::vector<std::function<std::string()>>& rows, size_t first) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {first, "no pipe"};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    for (size_t i = first; i < rows.size(); ++i) {
      const uint64_t started = i;
      if (write(fds[1], &started, sizeof started) != sizeof started) _exit(3);
      alarm(kRowSeconds);
      if (!SdkStarted() && TqInitSdk() != TQ_OK) _exit(2);
      const std::string failure = rows[i]();
      if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::exit(1);
      }
    }
    alarm(0);
    while (SdkStarted()) TqDeinitSdk();
    std::exit(0);
  }
  close(fds[1]);
  size_t last = first;
  bool any = false;
  for (uint64_t started = 0; pid > 0 && read(fds[0], &started, sizeof started) == sizeof started;) {
    last = static_cast<size_t>(started);
    any = true;
  }
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {first, "no child"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && any && last + 1 == rows.size()) return {rows.size(), ""};
  if (WIFSIGNALED(status))
    return {last, WTERMSIG(status) == SIGALRM ? "hung"
                                                : std::string("killed by signal ") + std::to_string(WTERMSIG(status))};
  return {last, "child ended with " + std::to_string(WEXITSTATUS(status))};
}

// Runs `row` alone in a child process with the SDK started; "" when the
// child ended normally with 0, otherwise what went wrong.
std::string InChild(const std::function<std::string()>& row) { return InOneChild({row}, 0).second; }

// Every export, called with zero arguments by a thread with a cancel
// pending; then another thread calls it again and gets an answer. The rows
// share a child process, which each cancelled thread must leave working
// for the next; a row that ends the child is reported, and a new child
// goes on from the row after it.
TEST(SdkCancelTest, EveryExportCalledWithACancelPendingEndsItsThreadAndTheNextCallAnswers) {
  ASSERT_FALSE(kExports.empty());
  std::vector<std::function<std::string()>> rows;
  for (const Export& entry : kExports)
    rows.push_back([&entry]() -> std::string {
      const Ended ended = RunCancelled([&] { entry.callWithZeros(); }, true);
      if (ended != Ended::kCancelled) return Describe(ended);
      OnAnotherThread(entry.callWithZeros);
      return "";
    });
  for (size_t next = 0; next < rows.size();) {
    const auto [failed, failure] = InOneChild(rows, next);
    if (failed < rows.size()) ADD_FAILURE() << kExports[failed].name << ": " << failure;
    next = failed + 1;
  }
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A stream and an image, destroyed also when a cancel ends the thread.
struct Stream {
  TqStream handle = nullptr;
  ~Stream() {
    if (handle) TqDestroyStream(handle);
  }
};
struct Image {
  TqImage handle = nullptr;
  ~Image() {
    if (handle) TqDestroyImage(handle);
  }
};

// A picture saved at `path`; 0 when it was.
TqResult SavePicture(const std::string& path) {
  Image image;
  if (TqResult r = TqCreateImage(32, 24, 1, &image.handle)) return r;
  return TqSaveImage(image.handle, Wide(path).c_str(), 90);
}

// A download into a new stream: its result, and the size of what came.
TqResult StreamDownload(const std::wstring& url, uint64_t* size = nullptr) {
  Stream stream;
  if (TqCreateStream(&stream.handle) != TQ_OK) return -1;
  const TqResult result = TqDownloadUrlFileToStream(url.c_str(), stream.handle);
  if (size) TqGetStreamSize(stream.handle, size);
  return result;
}

// A loopback port that takes connections (the kernel accepts them) and
// never says anything.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  std::wstring Url(const std::string& scheme) const {
    return Wide(scheme + "://127.0.0.1:" + std::to_string(port_) + "/file");
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Row {
  const char* name;
  std::function<std::string()> run;  // in the child, the SDK started
};

class SdkCancelRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(tqtest::TestDir()) / "cancel";
    fs::create_directories(dir_ / "ftp");
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // What the folder holds besides `expected`.
  std::vector<std::string> Others(const std::vector<std::string>& expected) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
  }
  void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) EXPECT_EQ(InChild(row.run), "") << row.name;
  }
  fs::path dir_;
};

// Exports that reach their own work (and what may be a cancellation point
// in it) only with real arguments; the pending cancel acts at the latest at
// the thread's next cancellation point.
TEST_F(SdkCancelRowTest, ExportsWithRealArgumentsEndTheirThreadAndTheFamilyGoesOn) {
  const nettest::PeerProcess http("tq_http_peer.py", {Path("")});
  const nettest::PeerProcess ftp("tq_ftp_peer.py", {Path("ftp")});
  ASSERT_NE(http.Port(), 0);
  ASSERT_NE(ftp.Port(), 0);
  const std::wstring fileUrl = Wide("http://127.0.0.1:" + std::to_string(http.Port()) + "/file/1000");
  const std::wstring ftpUrl = Wide("ftp://tq:secret@127.0.0.1:" + std::to_string(ftp.Port()) + "/");
  ASSERT_EQ(InChild([&] { return SavePicture(Path("page.jpg")) == TQ_OK ? "" : "no picture"; }), "");
  const auto streamDownload = [&] {
    uint64_t size = 0;
    const TqResult result = StreamDownload(fileUrl, &size);
    return result == TQ_OK && size != 1000 ? TqResult{-2} : result;
  };
  const auto ftpSession = [&] {
    TqFtp session = nullptr;
    const TqResult result = TqCreateFtp(ftpUrl.c_str(), &session);
    if (result == TQ_OK) TqDestroyFtp(session);
    return result;
  };
  const auto barcodeManager = [] {
    TqBarcodeMgr manager = nullptr;
    const TqResult result = TqCreateBarcodeMgr(nullptr, &manager);
    if (result == TQ_OK) TqDestroyBarcodeMgr(manager);
    return result;
  };
  const auto readerOpen = [&] {
    TqImageReader reader = nullptr;
    const TqResult result = TqOpenImageReader(Wide(Path("page.jpg")).c_str(), &reader);
    if (result == TQ_OK) TqCloseImageReader(reader);
    return result;
  };
  const auto guid = [] {
    wchar_t buffer[64];
    int32_t length = 0;
    return TqGetGuidStr(buffer, &length);
  };
  const auto tempName = [] {
    wchar_t buffer[512];
    int32_t length = 0;
    return TqGetTempName(buffer, &length);
  };
  // A call the cancelled thread makes, then the same family on another.
  const auto row = [](std::function<void()> cancelled, std::function<TqResult()> next) {
    return [cancelled, next]() -> std::string {
      if (const std::string ended = Describe(RunCancelled(cancelled, true)); !ended.empty()) return ended;
      const TqResult result = OnAnotherThread(next);
      return result == TQ_OK ? "" : "next call gave " + std::to_string(result);
    };
  };
  RunRows({
      {"TqDestroyBarcodeMgr on a real manager",
       [&]() -> std::string {
         TqBarcodeMgr manager = nullptr;
         if (TqResult r = TqCreateBarcodeMgr(nullptr, &manager)) return "no manager: " + std::to_string(r);
         return row([manager] { TqDestroyBarcodeMgr(manager); }, barcodeManager)();
       }},
      {"TqCreateBarcodeMgr", row([&] { barcodeManager(); }, barcodeManager)},
      {"TqGetGuidStr", row([&] { guid(); }, guid)},
      {"TqGetTempName", row([&] { tempName(); }, tempName)},
      {"TqOpenImageReader", row([&] { readerOpen(); }, readerOpen)},
      {"TqCreateFtp", row([&] { ftpSession(); }, ftpSession)},
      {"TqDownloadUrlFileToStream", row([&] { streamDownload(); }, streamDownload)},
      {"TqDownloadUrlFile",
       row([&] { TqDownloadUrlFile(fileUrl.c_str(), Wide(Path("first.bin")).c_str()); },
           [&] { return TqDownloadUrlFile(fileUrl.c_str(), Wide(Path("second.bin")).c_str()); })},
      {"TqSaveImage", row([&] { SavePicture(Path("first.jpg")); }, [&] { return SavePicture(Path("second.jpg")); })},
      {"TqWriteSdkMsg",
       row([] { TqWriteSdkMsg(L"Description", L"%ls", L"cancelled"); },
           [] { return TqWriteSdkMsg(L"Description", L"%ls", L"next"); })},
      {"TqCreateDeviceMgr",
       row(
           [] {
             TqDeviceMgr manager = nullptr;
             if (TqCreateDeviceMgr(nullptr, nullptr, &manager) == TQ_OK) TqDestroyDeviceMgr(manager);
           },
           [] {
             TqDeviceMgr manager = nullptr;
             const TqResult result = TqCreateDeviceMgr(nullptr, nullptr, &manager);
             if (result == TQ_OK) TqDestroyDeviceMgr(manager);
             return result;
           })},
  });
  // A save or download cut short leaves no partial or temporary file.
  for (const std::string& name : Others({"ftp", "page.jpg", "second.bin", "second.jpg", "first.bin", "first.jpg"}))
    ADD_FAILURE() << "left behind: " << name;
}

// Calls blocked in a wait that lasts (a FIFO without a reader, a server that
// says nothing), cancelled after 100 ms: the thread ends in the call, as in
// a plain open() of the FIFO, and the family then works on another thread.
TEST_F(SdkCancelRowTest, CallsBlockedInAWaitEndCancelledInIt) {
  const SilentServer silent;
  const nettest::PeerProcess http("tq_http_peer.py", {Path("")});
  // Takes 1000 bytes of an upload, then nothing more.
  const nettest::PeerProcess ftp("tq_ftp_peer.py", {Path("ftp"), "stop"});
  ASSERT_NE(http.Port(), 0);
  ASSERT_NE(ftp.Port(), 0);
  const std::wstring fileUrl = Wide("http://127.0.0.1:" + std::to_string(http.Port()) + "/file/1000");
  const std::wstring ftpUrl = Wide("ftp://tq:secret@127.0.0.1:" + std::to_string(ftp.Port()) + "/");
  const std::string fifo = Path("fifo.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream large(Path("large.bin"), std::ios::binary);
    large << std::string(4 << 20, 'x');
    std::ofstream(Path("small.bin"), std::ios::binary) << std::string(100, 'y');
  }
  // The thread ended inside the call, and `next` then works on another.
  const auto blocked = [](std::function<void()> call, std::function<TqResult()> next) {
    return [call, next]() -> std::string {
      bool returned = false;
      if (const std::string ended = Describe(RunCancelled(call, false, &returned)); !ended.empty()) return ended;
      if (returned) return "the call returned";
      if (!next) return "";
      const TqResult result = OnAnotherThread(next);
      return result == TQ_OK ? "" : "next call gave " + std::to_string(result);
    };
  };
  RunRows({
      {"open() of a FIFO", blocked([&] { close(open(fifo.c_str(), O_WRONLY | O_CLOEXEC)); }, nullptr)},
      {"TqSaveImage into a FIFO", blocked([&] { SavePicture(fifo); }, [&] { return SavePicture(Path("saved.jpg")); })},
      {"TqDownloadUrlFile from a silent server",
       blocked([&] { TqDownloadUrlFile(silent.Url("http").c_str(), Wide(Path("silent.bin")).c_str()); },
               [&] { return TqDownloadUrlFile(fileUrl.c_str(), Wide(Path("whole.bin")).c_str()); })},
      {"TqDownloadUrlFileToStream from a silent server",
       blocked([&] { StreamDownload(silent.Url("http")); }, [&] { return StreamDownload(fileUrl); })},
      {"TqFtpUpload to a server that stops taking it",
       [&]() -> std::string {
         TqFtp session = nullptr;
         if (TqResult r = TqCreateFtp(ftpUrl.c_str(), &session)) return "no session: " + std::to_string(r);
         // The same session then uploads a small file whole.
         const std::string failure = blocked(
             [&] { TqFtpUpload(session, Wide(Path("large.bin")).c_str(), L"large.bin"); },
             [&] { return TqFtpUpload(session, Wide(Path("small.bin")).c_str(), L"small.bin"); })();
         TqDestroyFtp(session);
         return failure;
       }},
  });
  EXPECT_FALSE(fs::exists(Path("silent.bin")));
  EXPECT_EQ(fs::file_size(Path("ftp/small.bin")), 100u);
  EXPECT_TRUE(fs::exists(Path("saved.jpg")));
  EXPECT_EQ(fs::file_size(Path("whole.bin")), 1000u);
}

}  // namespace
