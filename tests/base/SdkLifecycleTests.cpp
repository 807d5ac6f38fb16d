#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <regex>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "core/sdk/SdkState.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

TEST(SdkLifecycleTest, EveryExportButTheLifeCycleOnesGives19BeforeInitEvenWithNullArguments) {
  TqSdkCfgInfo flags = 0xFFu;
  EXPECT_EQ(TqGetSdkCfgInfo(&flags), TQ_OK);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(TqGetSdkCfgInfo(nullptr), TQ_E_BAD_ARGUMENT);

  const std::pair<const char*, std::function<TqResult()>> exports[] = {
      {"TqWriteSdkMsg", [] { return TqWriteSdkMsg(nullptr, nullptr); }},
      {"TqGetGuidStr", [] { return TqGetGuidStr(nullptr, nullptr); }},
      {"TqGetTempName", [] { return TqGetTempName(nullptr, nullptr); }},
      {"TqCreateDir", [] { return TqCreateDir(nullptr); }},
      {"TqDeleteDir", [] { return TqDeleteDir(nullptr); }},
      {"TqGetStrLocation", [] { return TqGetStrLocation(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"TqCreateApplication", [] { return TqCreateApplication(); }},
      {"TqDestroyApplication", [] { return TqDestroyApplication(); }},
      {"TqRunEventLoop", [] { return TqRunEventLoop(nullptr); }},
      {"TqQuitEventLoop", [] { return TqQuitEventLoop(0); }},
      {"TqProcessEvents", [] { return TqProcessEvents(-1); }},
      {"TqCreateFont", [] { return TqCreateFont(nullptr, nullptr); }},
      {"TqDestroyFont", [] { return TqDestroyFont(nullptr); }},
      {"TqCreateImage", [] { return TqCreateImage(0, 0, 0, nullptr); }},
  };
  for (const auto& [name, call] : exports) EXPECT_EQ(call(), TQ_E_NOT_INITIALISED) << name;
}

TEST(SdkLifecycleTest, OnlyTheLastDeinitEndsTheSdkAndAStrayDeinitIsIgnored) {
  TqSdkCfgInfo flags = 0;
  EXPECT_EQ(TqDeinitSdk(), TQ_OK);  // unmatched: must not leave the count below zero
  EXPECT_EQ(TqInitSdk(), TQ_OK);
  EXPECT_EQ(TqInitSdk(), TQ_OK);
  EXPECT_EQ(TqDeinitSdk(), TQ_OK);
  TqGetSdkCfgInfo(&flags);
  EXPECT_EQ(flags, 1u) << "one TqInitSdk is still unmatched";
  EXPECT_FALSE(tq::SdkIniPath().empty());
  EXPECT_EQ(TqDeinitSdk(), TQ_OK);
  TqGetSdkCfgInfo(&flags);
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(tq::SdkIniPath().empty());
}

TEST(SdkLifecycleTest, StartAndEndAreLoggedAndARestartRereadsTheSettings) {
  const std::string log = tqtest::TestDir() + "/life.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
  TqInitSdk();
  TqInitSdk();
  TqDeinitSdk();
  TqDeinitSdk();
  std::vector<std::string> lines = LinesOf(ReadFile(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(LogLinePattern("Description", "SDK初始化"))));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(LogLinePattern("Description", "SDK反初始化"))));

  const std::string other = tqtest::TestDir() + "/life2.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + other + "\n");
  TqInitSdk();
  TqDeinitSdk();
  EXPECT_EQ(LinesOf(ReadFile(log)).size(), 2u);
  EXPECT_EQ(LinesOf(ReadFile(other)).size(), 2u);
}

TEST(SdkLifecycleTest, SettingsFileLiesBesideTheLibraryElseInTheConfigFolder) {
  namespace fs = std::filesystem;
  const std::string module = tqtest::TestDir() + "/module/";
  const std::string config = tqtest::TestDir() + "/cfg";
  fs::create_directories(module);
  EXPECT_EQ(tq::LocateSdkIni(module, config), config + "/Tq/Cfg/TqBase.ini");
  fs::create_directories(module + "TqBase.ini");
  EXPECT_EQ(tq::LocateSdkIni(module, config), config + "/Tq/Cfg/TqBase.ini") << "a folder is no settings file";
  fs::remove(module + "TqBase.ini");
  ASSERT_EQ(mkfifo((module + "TqBase.ini").c_str(), 0600), 0);
  EXPECT_EQ(tq::LocateSdkIni(module, config), config + "/Tq/Cfg/TqBase.ini") << "a named pipe is no settings file";
  fs::remove(module + "TqBase.ini");
  std::ofstream(module + "TqBase.ini") << "[Sdk]\n";
  EXPECT_EQ(tq::LocateSdkIni(module, config), module + "TqBase.ini");

  TqInitSdk();
  EXPECT_EQ(tq::SdkIniPath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg/TqBase.ini");
  TqDeinitSdk();
}

// Reading it must not wait for a writer; the SDK starts with the defaults.
TEST(SdkLifecycleTest, ANamedPipeAsTheSettingsFileDoesNotStopTheStart) {
  const std::string ini = WriteSdkIni("");
  std::filesystem::remove(ini);
  ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
  const pid_t child = StartSdkChild({"log", "1", "pipe"});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(ExitsWithin(child, 30, status)) << "TqInitSdk waited on the named pipe";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SdkLifecycleTest, LibraryFolderIsTheConfiguredPrefixElseTheSdkFolder) {
  WriteSdkIni("[Camera]\nLibPath=/opt/vendor/\n[idreader]\nLibPath=/opt/readers\n[Empty]\nLibPath=\n");
  TqInitSdk();
  EXPECT_EQ(tq::SdkModuleFolder(), tqtest::BinDir() + "/") << "the SDK is linked into the test program";
  EXPECT_EQ(tq::LibraryFolder(L"Camera"), "/opt/vendor/");
  EXPECT_EQ(tq::LibraryFolder(L"IdReader"), "/opt/readers/");
  EXPECT_EQ(tq::LibraryFolder(L"Empty"), tq::SdkModuleFolder());
  EXPECT_EQ(tq::LibraryFolder(L"Unlisted"), tq::SdkModuleFolder());
  TqDeinitSdk();
}

stack_t AlternateStack() {
  stack_t current{};
  sigaltstack(nullptr, &current);
  return current;
}

// A host thread's alternate signal stack is its own: the SDK leaves one in
// place (set before start-up or during its life) and gives its own only to
// a thread that has none, taking back that one alone at the end.
TEST(SdkLifecycleTest, AHostThreadKeepsItsAlternateSignalStackAndOnlyTheSdksOwnIsTakenBack) {
  enum class Host { kOwnBeforeStart, kOwnDuringLife, kNone };
  TqSdkCfgInfo flags = 1;
  ASSERT_EQ(TqGetSdkCfgInfo(&flags), TQ_OK);
  ASSERT_EQ(flags, 0u) << "the start-up runs on the calling thread";
  for (const Host host : {Host::kOwnBeforeStart, Host::kOwnDuringLife, Host::kNone}) {
    SCOPED_TRACE(static_cast<int>(host));
    std::thread caller([host] {
      const stack_t before = AlternateStack();  // a sanitizer's runtime gives its threads one
      std::vector<char> own(64 * 1024);
      const stack_t hosts{own.data(), 0, own.size()};
      const stack_t none{nullptr, SS_DISABLE, 0};
      EXPECT_EQ(sigaltstack(host == Host::kOwnBeforeStart ? &hosts : &none, nullptr), 0);
      EXPECT_EQ(TqInitSdk(), TQ_OK);
      const stack_t duringLife = AlternateStack();
      if (host == Host::kOwnDuringLife) {
        EXPECT_EQ(sigaltstack(&hosts, nullptr), 0);
      }
      EXPECT_EQ(TqDeinitSdk(), TQ_OK);
      const stack_t atEnd = AlternateStack();
      if (host == Host::kNone) {
        EXPECT_FALSE(duringLife.ss_flags & SS_DISABLE) << "the SDK's stack, for its crash report";
        EXPECT_TRUE(atEnd.ss_flags & SS_DISABLE) << "and gone again";
      } else {
        if (host == Host::kOwnBeforeStart) {
          EXPECT_EQ(duringLife.ss_sp, own.data());
        }
        EXPECT_FALSE(atEnd.ss_flags & SS_DISABLE);
        EXPECT_EQ(atEnd.ss_sp, own.data());
        EXPECT_EQ(atEnd.ss_size, own.size());
      }
      sigaltstack(&before, nullptr);
    });
    caller.join();
  }
}


// A thread of the test that runs what it is given and otherwise waits (in a
// blocking call, where every build delivers its signals).
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    Run(nullptr);
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `task` on the worker (null: ends it) and waits for it.
  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = std::move(task);
    stop_ = !task_;
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }
  pthread_t Handle() { return thread_.native_handle(); }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_; });
      if (stop_) break;
      task_();
      pending_ = false;
      changed_.notify_all();
    }
    pending_ = false;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool pending_ = false, stop_ = false;
  std::thread thread_;
};

// A host handler that lays a pattern of its thread's own over a frame, waits
// (boundedly) until the other thread's handler runs too, and counts the
// words found changed.
constexpr size_t kFrameWords = 2048;
std::atomic<int> g_handlersRunning{0};
std::atomic<long> g_handlersDone{0};
std::atomic<long> g_wordsOverwritten{0};

void LayAndCheckFrame(int) {
  volatile uintptr_t frame[kFrameWords];
  const uintptr_t mark = reinterpret_cast<uintptr_t>(pthread_self());
  for (size_t i = 0; i < kFrameWords; ++i) frame[i] = mark ^ i;
  g_handlersRunning.fetch_add(1);
  for (int spin = 0; spin < 1000000 && g_handlersRunning.load() < 2; ++spin) {
  }
  for (int pass = 0; pass < 4; ++pass)
    for (size_t i = 0; i < kFrameWords; ++i)
      if (frame[i] != (mark ^ i)) g_wordsOverwritten.fetch_add(1);
  g_handlersRunning.fetch_sub(1);
  g_handlersDone.fetch_add(1);
}

// Signals each of `threads` `rounds` times, a round at a time; false when a
// round's handlers did not all run within the bound.
bool SignalRounds(std::initializer_list<pthread_t> threads, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    const long target = g_handlersDone.load() + static_cast<long>(threads.size());
    for (const pthread_t thread : threads) pthread_kill(thread, SIGUSR1);
    for (int waited = 0; g_handlersDone.load() < target; ++waited) {
      if (waited == 30000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// Started on one thread, ended and started again on another: each thread
// has an alternate stack of its own, and a host handler that runs on both
// at once keeps its frames. The first thread keeps its stack after the end
// on the other (nothing tells whether it is in use), and the handler goes on
// running there.
TEST(SdkLifecycleTest, StartedOnOneThreadAndRestartedOnAnotherEachThreadHasAStackOfItsOwn) {
  TqSdkCfgInfo flags = 1;
  ASSERT_EQ(TqGetSdkCfgInfo(&flags), TQ_OK);
  ASSERT_EQ(flags, 0u);
  struct sigaction host{}, before{};
  host.sa_handler = LayAndCheckFrame;
  host.sa_flags = SA_ONSTACK | SA_RESTART;
  sigemptyset(&host.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &host, &before), 0);
  g_wordsOverwritten = 0;
  {
    Worker a, b;
    stack_t beforeA{}, beforeB{}, stackA{}, stackB{}, stackAAtEnd{}, stackBAtEnd{};
    const stack_t none{nullptr, SS_DISABLE, 0};
    // A sanitizer's runtime gives its threads one: taken away for the test.
    a.Run([&] {
      sigaltstack(&none, &beforeA);
      EXPECT_EQ(TqInitSdk(), TQ_OK);
      stackA = AlternateStack();
    });
    b.Run([&] {
      sigaltstack(&none, &beforeB);
      EXPECT_EQ(TqDeinitSdk(), TQ_OK);
      EXPECT_EQ(TqInitSdk(), TQ_OK);
      stackB = AlternateStack();
    });
    a.Run([&] { stackAAtEnd = AlternateStack(); });
    EXPECT_EQ(stackAAtEnd.ss_sp, stackA.ss_sp) << "the first thread keeps its stack";
    const auto begin = [](const stack_t& s) { return reinterpret_cast<uintptr_t>(s.ss_sp); };
    const auto end = [&](const stack_t& s) { return begin(s) + s.ss_size; };
    const bool apart = !((stackA.ss_flags | stackB.ss_flags) & SS_DISABLE) &&
                       (end(stackA) <= begin(stackB) || end(stackB) <= begin(stackA));
    EXPECT_TRUE(apart) << "the two threads share an alternate stack (or lack one)";
    // Signals on a shared stack would wreck this process, not just the test.
    if (apart) {
      EXPECT_TRUE(SignalRounds({a.Handle(), b.Handle()}, 200)) << "the handlers ran";
    }
    b.Run([&] {
      EXPECT_EQ(TqDeinitSdk(), TQ_OK);
      stackBAtEnd = AlternateStack();
    });
    EXPECT_TRUE(stackBAtEnd.ss_flags & SS_DISABLE) << "taken back from the thread that ended the SDK";
    a.Run([&] { stackAAtEnd = AlternateStack(); });
    EXPECT_EQ(stackAAtEnd.ss_sp, stackA.ss_sp) << "and left with the other";
    if (apart) {
      EXPECT_TRUE(SignalRounds({a.Handle()}, 50)) << "the handler ran on the stack left in place";
    }
    a.Run([&] { sigaltstack(&beforeA, nullptr); });
    b.Run([&] { sigaltstack(&beforeB, nullptr); });
  }
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(g_wordsOverwritten.load(), 0) << "a handler's frame was overwritten by the other's";
}

}  // namespace
