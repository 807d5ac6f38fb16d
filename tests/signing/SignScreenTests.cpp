// The sign-screen manager against the stand-in program: commands, events
// (also while a command waits), refused peers and the signature image.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "identity/signscreen/SignScreenManager.h"
#include "platform/CopyData.h"
#include "platform/KnownFolders.h"
#include "support/TestEnv.h"
#include "tests/base/SdkFixture.h"
#include "tests/signing/SignScreenProgram.h"

namespace {

using signtest::SignScreenProgram;

// Records each callback as one line of text so tests can compare the whole sequence; manager is
// cleared when OnSign destroys it, so TearDown does not destroy it twice.
struct Seen {
  std::vector<std::string> events;  // "page 7 2", "sign 7 0 image", "eval 7 1 88"
  bool destroyInCallback = false;
  TqSignScreenMgr manager = nullptr;
};

void OnPage(TqSignScreenMgr, int32_t page, int32_t event, void* user) {
  static_cast<Seen*>(user)->events.push_back("page " + std::to_string(page) + " " + std::to_string(event));
}

// Adds " image" only when an image handle came with the event; with destroyInCallback set, it
// destroys the manager from inside the callback and clears the handle.
void OnSign(TqSignScreenMgr manager, int32_t page, int32_t event, TqAlphaImage image, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->events.push_back("sign " + std::to_string(page) + " " + std::to_string(event) + (image ? " image" : ""));
  if (seen->destroyInCallback) {
    EXPECT_EQ(TqDestroySignScreenMgr(manager), TQ_OK);
    seen->manager = nullptr;
  }
}

void OnEval(TqSignScreenMgr, int32_t page, int32_t event, int32_t score, void* user) {
  static_cast<Seen*>(user)->events.push_back("eval " + std::to_string(page) + " " + std::to_string(event) + " " +
                                             std::to_string(score));
}

// Builds a signelement event for page 7 on a 200 x 100 area with pressure out of 1024; first is 1
// to start a stroke and 0 to continue it; x and y are sent with to_string's six decimals.
std::string Stroke(int first, double x, double y, int pressure = 512) {
  return R"({"func":"signelement","page_id":"7","first_point":")" + std::to_string(first) +
         R"(","width":"200","height":"100","pressure":")" + std::to_string(pressure) +
         R"(","pressure_max":"1024","pen_width":"0","x":")" + std::to_string(x) + R"(","y":")" + std::to_string(y) +
         "\"}";
}

// One log per test, as a run of the whole program shares the test folder.
std::string LogPath() {
  return tqtest::TestDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
}

// Counts lines of this test's log that contain text anywhere, not only at the start.
size_t CountLines(const std::string& text) {
  std::ifstream log(LogPath());
  size_t count = 0;
  for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
  return count;
}

// The socket of the one manager this process has open.
std::string ManagerSocket() {
  // Sockets are named TqSignScreenMgr-<pid>-<n> in the runtime folder; the first name with this
  // process's prefix is returned, or an empty string if none exists.
  const std::string prefix = "TqSignScreenMgr-" + std::to_string(getpid()) + "-";
  for (const auto& entry : std::filesystem::directory_iterator(platform::RuntimeFolder()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
  return {};
}

// A peer of this user that sends the first bytes of a block and stops.
int StalledPeer(const std::string& path) {
  // Three zero bytes are not a full block, so the manager is left waiting on this connection; -1
  // reports any failed step, and the socket is closed if it was made.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte less than sun_path keeps the zeroed address terminated, even for a long path.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      send(fd, "\0\0\0", 3, MSG_NOSIGNAL) != 3) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end has not closed the connection.
bool StillConnected(int fd) {
  // The zero timeout makes this a snapshot: a peer that has closed makes the socket readable with
  // end of file, so poll returns 1.
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

class SignScreenTest : public SdkTest {
 protected:
  void SetUp() override {
    // The config that points the log at LogPath() is written before the base SetUp runs;
    // CountLines later reads that file.
    const std::string folder = platform::ConfigFolder() + "/Tq/Cfg";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/TqBase.ini") << "[Sdk]\nLogName=Description\nLogPathName=" << LogPath() << "\n";
    SdkTest::SetUp();
    ASSERT_EQ(TqCreateSignScreenMgr(OnPage, &seen, OnSign, &seen, OnEval, &seen, &seen.manager), TQ_OK);
  }
  void TearDown() override {
    // Skipped when a callback already destroyed the manager and cleared seen.manager.
    if (seen.manager) {
      EXPECT_EQ(TqDestroySignScreenMgr(seen.manager), TQ_OK);
    }
    // Resets the overrides some tests set: no trusted-uid override and a ten-second command
    // timeout.
    platform::SetTrustedPeerUidForTests(std::nullopt);
    TqSignScreenMgrRec::SetCommandTimeout(std::chrono::seconds(10));
    tqtest::PumpFor(std::chrono::milliseconds(0));
    SdkTest::TearDown();
  }
  // Pumps the event loop until at least count callbacks are recorded; false if PumpUntil gives up
  // first.
  bool WaitForEvents(size_t count) {
    return tqtest::PumpUntil([&] { return seen.events.size() >= count; });
  }
  Seen seen;
};

TEST_F(SignScreenTest, CommandsAreComposedAndEscaped) {
  // The answer of 0 to show_eval_page makes that call fail with page 0; the html and two PDF
  // signing commands have no answer line and fail, while update_adverts and cancel still return
  // TQ_OK.
  SignScreenProgram program({"answer show_pdf_page 7", "answer show_sign_page 3", "answer show_eval_page 0"});
  ASSERT_TRUE(program.Running());
  int32_t page = -1;
  EXPECT_EQ(TqSignScreenShowPdfPage(seen.manager, L"C:\\dir/\"x\"\u00E9\u4E2D\n\x01.pdf", 30, &page), TQ_OK);
  EXPECT_EQ(page, 7);
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 5, &page), TQ_OK);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(TqSignScreenShowEvalPage(seen.manager, 6, &page), TQ_E_FAILED);
  EXPECT_EQ(page, 0);
  // A null HTML path is sent as an empty string rather than rejected.
  EXPECT_EQ(TqSignScreenShowHtmlPage(seen.manager, nullptr, 1, nullptr), TQ_E_FAILED);
  EXPECT_EQ(TqSignScreenShowPdfSignPage(seen.manager, L"a.pdf", 4, 9, nullptr), TQ_E_FAILED);
  EXPECT_EQ(TqSignScreenShowPdfWWSignPage(seen.manager, L"a.pdf", L"b.pdf", 4, 9, nullptr), TQ_E_FAILED);
  // A null entry goes out as an empty string; a null list is accepted only with count 0, and count
  // 1 with no list is rejected before anything is sent.
  const wchar_t* paths[] = {L"/p/1.jpg", nullptr};
  EXPECT_EQ(TqSignScreenUpdateAdverts(seen.manager, paths, 2, 8), TQ_OK);
  EXPECT_EQ(TqSignScreenUpdateAdverts(seen.manager, nullptr, 0, 8), TQ_OK);
  EXPECT_EQ(TqSignScreenUpdateAdverts(seen.manager, nullptr, 1, 8), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSignScreenCancel(seen.manager), TQ_OK);
  // The log holds every command the fake received, in order, including those that failed for lack
  // of an answer.
  const std::vector<std::string> expected = {
      "{\"func\":\"show_pdf_page\", \"path\":\"C:\\\\dir\\/\\\"x\\\"\xC3\xA9\xE4\xB8\xAD\\n\\u0001.pdf\", "
      "\"timeout\":\"30\"}",
      R"({"func":"show_sign_page", "timeout":"5"})",
      R"({"func":"show_eval_page", "timeout":"6"})",
      R"({"func":"show_html_page", "path":"", "timeout":"1"})",
      R"({"func":"show_pdf_sign_page", "path":"a.pdf", "pen_width":"4", "timeout":"9"})",
      R"({"func":"show_pdf_ww_sign_page", "path":"a.pdf", "signedPath":"b.pdf", "pen_width":"4", "timeout":"9"})",
      R"({"func":"update_adverts", "path_list":["\/p\/1.jpg", ""], "intervals":"8"})",
      R"({"func":"update_adverts", "path_list":[], "intervals":"8"})",
      R"({"func":"cancel"})",
  };
  EXPECT_EQ(program.Commands(), expected);
}

TEST_F(SignScreenTest, WithoutTheProgramCommandsFail) {
  // Shortened so the two unanswered commands fail in about a second instead of the ten seconds
  // TearDown restores.
  TqSignScreenMgrRec::SetCommandTimeout(std::chrono::milliseconds(500));
  int32_t page = -1;
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 5, &page), TQ_E_FAILED);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(TqSignScreenCancel(seen.manager), TQ_E_FAILED);
}

TEST_F(SignScreenTest, EventsReachTheCallbacksAlsoWhileACommandWaits) {
  // during lines are sent before show_sign_page is answered and after lines once it is; the list
  // also holds an unknown func, a page_id given as a number, and text that is not JSON.
  SignScreenProgram program({
      "answer show_sign_page 7",
      "during show_sign_page {\"func\":\"signenter\",\"page_id\":\"7\"}",
      "during show_sign_page " + Stroke(1, 50, 50),
      "after show_sign_page " + Stroke(0, 150, 50, 1024),
      "after show_sign_page {\"func\":\"ocx_signok\",\"page_id\":\"7\"}",
      "after show_sign_page {\"func\":\"timeout\",\"page_id\":\"7\"}",
      "after show_sign_page {\"func\":\"eval\",\"page_id\":\"7\",\"score\":\"88\"}",
      "after show_sign_page {\"func\":\"nonsense\",\"page_id\":\"7\"}",
      "after show_sign_page {\"func\":\"signok\",\"page_id\":7}",
      "after show_sign_page not json at all",
      "after show_sign_page {\"func\":\"evalok\",\"page_id\":\"7\",\"score\":\"90\"}",
  });
  ASSERT_TRUE(program.Running());
  int32_t page = 0;
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 60, &page), TQ_OK);
  EXPECT_EQ(page, 7);
  // Both events sent before the answer were taken inside the command.
  EXPECT_EQ(seen.events, (std::vector<std::string>{"sign 7 4", "sign 7 0 image"}));
  // Seven of the ten events reach callbacks: signenter as sign 4, both strokes as sign 0,
  // ocx_signok as sign 2, timeout as page 3, eval and evalok as eval 0 and 1.
  ASSERT_TRUE(WaitForEvents(7));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"sign 7 4", "sign 7 0 image", "sign 7 0 image", "sign 7 2 image",
                                                   "page 7 3", "eval 7 0 88", "eval 7 1 90"}));
  // "timeout" keeps the signature.
  TqAlphaImage image = nullptr;
  // The image takes the 200 x 100 stroke area from Stroke.
  ASSERT_EQ(TqSignScreenCreateSignImage(seen.manager, &image), TQ_OK);
  int32_t width = 0, height = 0;
  TqGetAlphaImageWidth(image, &width);
  TqGetAlphaImageHeight(image, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  TqDestroyAlphaImage(image);

  // Every event is logged on receipt; those the table names get their own
  // line, the unknown and malformed ones nothing more.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return CountLines("recv WM_COPYDATA") == 10; }));
  EXPECT_EQ(CountLines("] show, pageid=7"), 1u);
  EXPECT_EQ(CountLines("] signelement, pageid=7"), 2u);
  EXPECT_EQ(CountLines("] ocx_signok, pageid=7"), 1u);
  EXPECT_EQ(CountLines("] timeout, pageid=7"), 1u);
  EXPECT_EQ(CountLines("nonsense"), 0u);
  EXPECT_EQ(CountLines("] signok,"), 0u);
}

TEST_F(SignScreenTest, CloseAndUpdateFreeTheSignature) {
  // Stroke always names page 7, so the sign event reads page 7 while close reports page 4.
  SignScreenProgram program({"answer show_sign_page 4", "after show_sign_page " + Stroke(1, 10, 10),
                             "after show_sign_page {\"func\":\"close\",\"page_id\":\"4\"}"});
  ASSERT_TRUE(program.Running());
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 60, nullptr), TQ_OK);
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"sign 7 0 image", "page 4 2"}));
  TqAlphaImage image = nullptr;
  // After close no signature is left to make an image from; a null out pointer is rejected as
  // well.
  EXPECT_EQ(TqSignScreenCreateSignImage(seen.manager, &image), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSignScreenCreateSignImage(seen.manager, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(SignScreenTest, ACallbackMayDestroyTheManagerDuringACommand) {
  SignScreenProgram program({"answer show_sign_page 5", "during show_sign_page " + Stroke(1, 10, 10),
                             "during show_sign_page {\"func\":\"signok\",\"page_id\":\"5\"}"});
  ASSERT_TRUE(program.Running());
  // OnSign destroys the manager on the first stroke while ShowSignPage is still waiting; the call
  // must still return the answered page.
  seen.destroyInCallback = true;
  int32_t page = 0;
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 60, &page), TQ_OK);
  EXPECT_EQ(page, 5);
  EXPECT_EQ(seen.manager, nullptr);
  // The second event came after the destroy and reached no callback.
  EXPECT_EQ(seen.events, std::vector<std::string>{"sign 7 0 image"});
}

TEST_F(SignScreenTest, ACallbackMayDestroyTheManagerOutsideCommands) {
  // The program goes on sending after the manager is gone.
  SignScreenProgram program({"answer cancel 1", "after cancel " + Stroke(1, 10, 10),
                             "after cancel {\"func\":\"signok\",\"page_id\":\"7\"}",
                             "after cancel {\"func\":\"close\",\"page_id\":\"7\"}"});
  ASSERT_TRUE(program.Running());
  // Here the destroy comes from a callback the event loop runs after Cancel returned; the extra
  // 200 ms pump lets signok and close arrive and be dropped.
  seen.destroyInCallback = true;
  EXPECT_EQ(TqSignScreenCancel(seen.manager), TQ_OK);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(seen.manager, nullptr);
  tqtest::PumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.events, std::vector<std::string>{"sign 7 0 image"});
}

TEST_F(SignScreenTest, StalledPeersHoldUpNoEventInOrOutsideACommand) {
  SignScreenProgram program({"answer show_sign_page 7", "during show_sign_page {\"func\":\"signenter\",\"page_id\":\"7\"}",
                             "after show_sign_page {\"func\":\"signok\",\"page_id\":\"7\"}"});
  ASSERT_TRUE(program.Running());
  const std::string path = ManagerSocket();
  ASSERT_FALSE(path.empty());
  std::vector<int> stalled;
  // Ten peers each send three bytes and stop before the command is issued.
  for (int i = 0; i < 10; ++i) {
    stalled.push_back(StalledPeer(path));
    ASSERT_GE(stalled.back(), 0);
  }
  int32_t page = 0;
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 60, &page), TQ_OK);
  EXPECT_EQ(page, 7);
  // The generous wait only guards against a hang: both events must come
  // while every stalled peer is still connected, not after their time-outs.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return seen.events.size() >= 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"sign 7 4", "sign 7 2"}));
  for (const int fd : stalled) EXPECT_TRUE(StillConnected(fd));
  // They are dropped in the end.
  EXPECT_TRUE(tqtest::PumpUntil(
      [&] { return std::none_of(stalled.begin(), stalled.end(), StillConnected); }, std::chrono::seconds(30)));
  // The test's own ends are closed only after the manager has dropped its side of each connection.
  for (const int fd : stalled) close(fd);
}

TEST_F(SignScreenTest, PeersOfAnotherUserAreRefused) {
  SignScreenProgram program({"answer show_sign_page 9"});
  ASSERT_TRUE(program.Running());
  // As if the program and every other sender ran as another user.
  platform::SetTrustedPeerUidForTests(getuid() + 1);
  int32_t page = -1;
  EXPECT_EQ(TqSignScreenShowSignPage(seen.manager, 5, &page), TQ_E_FAILED);
  EXPECT_EQ(page, 0);
  // The command was refused before it reached the fake, so its log stays empty.
  EXPECT_TRUE(program.Commands().empty());

  // An event from such a sender is not taken either.
  const std::string endpoint = "TqSignScreenMgr-" + std::to_string(getpid()) + "-";
  std::optional<int64_t> answer;
  std::atomic<bool> done{false};
  // The sends run on another thread so this one can keep pumping the manager's event loop.
  std::thread sender([&] {
    for (int n = 1; n < 64 && !answer; ++n)
      answer = platform::SendCopyData(endpoint + std::to_string(n), {0, {}, "{\"func\":\"signok\"}"}, nullptr,
                                      std::chrono::seconds(2));
    done = true;
  });
  tqtest::PumpUntil([&] { return done.load(); });
  sender.join();
  EXPECT_FALSE(answer);
  EXPECT_TRUE(seen.events.empty());
}

TEST_F(SignScreenTest, DestroyOnlyOnTheCreatingThread) {
  TqResult result = TQ_OK;
  // Destroy from another thread returns TQ_E_WRONG_THREAD and leaves the manager for TearDown to
  // destroy.
  std::thread([&] { result = TqDestroySignScreenMgr(seen.manager); }).join();
  EXPECT_EQ(result, TQ_E_WRONG_THREAD);
  EXPECT_EQ(TqDestroySignScreenMgr(nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqCreateSignScreenMgr(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

}  // namespace
