#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

}  // namespace
