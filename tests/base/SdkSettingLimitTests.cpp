// Settings the SDK keeps in fixed-size buffers (paths, folders, channel
// lists): a value that fits is used as written; one character more and it is
// not used at all, as if not set, with a log line that names it. Never is it
// cut to the buffer, where it would name another file, folder or channel.
#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "capture/recorder/MediaManager.h"
#include "core/sdk/SdkState.h"
#include "support/TestEnv.h"

using namespace sdktest;
namespace fs = std::filesystem;

namespace {

constexpr int kChildSeconds = 60;

// A path of exactly `length` characters under `folder`, its folders made;
// its last name is long enough that the path cut by one character still
// lies in the same folder.
std::string PathOfLength(const std::string& folder, size_t length) {
  std::string path = folder;
  if (path.size() + 40 > length) return {};
  while (length - path.size() - 1 > 240) {
    path += "/" + std::string(200, 'd');
    fs::create_directories(path);
  }
  fs::create_directories(path);
  return path + "/" + std::string(length - path.size() - 1, 'n');
}

// What the standard output of this process and of its children shows while
// `run` runs.
std::string Console(const std::function<void()>& run) {
  const std::string captured = tqtest::TestDir() + "/console.txt";
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(file, STDOUT_FILENO);
  close(file);
  run();
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return ReadFile(captured);
}

// The child's exit status; -1 when it did not end within the bound.
int RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  const pid_t child = platformtest::StartHelper("tq_sdk_child", arguments, environment);
  int status = 0;
  if (child <= 0 || !ExitsWithin(child, kChildSeconds, status)) return -1;
  return status;
}

// Which name a run used: the value as written, the value cut by one
// character, or neither (the setting's default).
enum class Used { kValue, kCut, kNeither };

const char* NameOf(Used used) {
  switch (used) {
    case Used::kValue: return "the value";
    case Used::kCut: return "the value cut";
    default: return "neither";
  }
}

// One run of the SDK with the key set to a value: the ini lines of the
// section "Sdk" besides the key (the log, so the refusal can be seen), and
// what it used.
struct Outcome {
  Used used = Used::kNeither;
  std::string log;  // standard output and the log file
};

struct Key {
  const char* section;
  const char* key;
  size_t limit;  // the characters its buffer holds, terminator left out
  // The value of `length` characters in `folder`, and what it names when cut
  // by one; a short value when `length` is 0.
  std::function<std::pair<std::string, std::string>(const std::string& folder, size_t length)> make;
  std::function<Outcome(const std::string& folder, const std::string& value, const std::string& cut)> run;
};

// A file path; the file is the SDK's to write.
std::pair<std::string, std::string> FilePath(const std::string& folder, size_t length) {
  if (length == 0) return {folder + "/short", folder + "/shor"};
  const std::string path = PathOfLength(folder, length);
  return {path, path.substr(0, length - 1)};
}

// A folder; both it and its cut are made, each with a damaged FFmpeg (a
// library that cannot load, so a load that looks there is told apart from
// one that does not).
std::pair<std::string, std::string> LibraryFolderPath(const std::string& folder, size_t length) {
  auto [value, cut] = FilePath(folder, length);
  for (const std::string& made : {value, cut}) {
    fs::create_directories(made);
    for (const char* library : tq::capture::kFfmpegLibraryFiles)
      std::ofstream(made + "/" + library) << "not a library";
  }
  return {value, cut};
}

// A channel list whose cut by one lists another channel, "Probe" for
// "ProbeX".
std::pair<std::string, std::string> ChannelList(const std::string&, size_t length) {
  const std::string name = "ProbeX";
  const std::string value = std::string(length > name.size() ? length - name.size() : 0, ',') + name;
  return {value, value.substr(0, value.size() - 1)};
}

std::string Ini(const std::string& sdkLines, const std::string& rest = "") {
  return "[Sdk]\n" + sdkLines + rest;
}

// The log lines of one in-process run that writes a line on each of the two
// probe channels: which of them reached `where` ("ProbeX" the value's,
// "Probe" its cut's).
Used ProbesIn(const std::string& where) {
  if (std::regex_search(where, std::regex("\\[ *ProbeX\\] value\r\n"))) return Used::kValue;
  if (std::regex_search(where, std::regex("\\[ *Probe\\] cut\r\n"))) return Used::kCut;
  return Used::kNeither;
}

void WriteProbes() {
  TqWriteSdkMsg(L"ProbeX", L"value");
  TqWriteSdkMsg(L"Probe", L"cut");
}

const Key kKeys[] = {
    {"Sdk", "DumpPathName", 511, FilePath,
     [](const std::string& folder, const std::string& value, const std::string& cut) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\nDumpPathName=" + value + "\n"));
       Outcome run;
       const int status = RunChild({"crash"}, platformtest::FatalSignalsUnhandledBySanitizers());
       EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
       run.log = ReadFile(log);
       // The report lands where a plain open of the value would create it.
       run.used = access(value.c_str(), F_OK) == 0 ? Used::kValue
                  : access(cut.c_str(), F_OK) == 0 ? Used::kCut
                                                    : Used::kNeither;
       return run;
     }},
    {"Sdk", "LogPathName", 259, FilePath,
     [](const std::string&, const std::string& value, const std::string& cut) {
       WriteSdkIni(Ini("ConsoleName=Description\nLogName=ProbeX\nLogPathName=" + value + "\n"));
       Outcome run;
       run.log = Console([] {
         TqInitSdk();
         TqWriteSdkMsg(L"ProbeX", L"value");
         TqDeinitSdk();
       });
       run.used = ProbesIn(ReadFile(value)) == Used::kValue ? Used::kValue
                  : access(cut.c_str(), F_OK) == 0            ? Used::kCut
                                                              : Used::kNeither;
       return run;
     }},
    {"Sdk", "LogName", 511, ChannelList,
     [](const std::string& folder, const std::string& value, const std::string&) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("ConsoleName=Description\nLogName=" + value + "\nLogPathName=" + log + "\n"));
       Outcome run;
       run.log = Console([] {
         TqInitSdk();
         WriteProbes();
         TqDeinitSdk();
       });
       run.used = ProbesIn(ReadFile(log));
       return run;
     }},
    {"Sdk", "ConsoleName", 511, ChannelList,
     [](const std::string& folder, const std::string& value, const std::string&) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("ConsoleName=" + value + "\nLogName=Description\nLogPathName=" + log + "\n"));
       Outcome run;
       const std::string console = Console([] {
         TqInitSdk();
         WriteProbes();
         TqDeinitSdk();
       });
       run.used = ProbesIn(console);
       run.log = ReadFile(log);
       return run;
     }},
    // The folder every component but the media manager takes its libraries
    // from.
    {"BarcodeMgr2", "LibPath", 259, FilePath,
     [](const std::string& folder, const std::string& value, const std::string& cut) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\n", "[BarcodeMgr2]\nLibPath=" + value + "\n"));
       TqInitSdk();
       const std::string found = tq::LibraryFolder(L"BarcodeMgr2");
       const std::string sdkFolder = tq::SdkModuleFolder();
       TqDeinitSdk();
       Outcome run;
       run.log = ReadFile(log);
       run.used = found == value + "/" ? Used::kValue : found == cut + "/" ? Used::kCut : Used::kNeither;
       EXPECT_TRUE(run.used != Used::kNeither || found == sdkFolder) << found;
       return run;
     }},
    // FFmpeg: from LibPath, else by the system's library search.
    {"MediaMgr", "LibPath", 259, LibraryFolderPath,
     [](const std::string& folder, const std::string& value, const std::string& cut) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\n", "[MediaMgr]\nLibPath=" + value + "\n"));
       Outcome run;
       const int status = RunChild({"load", "media", "1", folder});
       EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
       run.log = ReadFile(log);
       const std::string library = tq::capture::kFfmpegLibraryFiles[0];
       const bool triedValue = run.log.find("cannot load " + value + "/" + library) != std::string::npos;
       const bool triedCut = run.log.find("cannot load " + cut + "/" + library) != std::string::npos;
       run.used = triedValue ? Used::kValue : triedCut ? Used::kCut : Used::kNeither;
       // Where the value is used, the load fails as a plain dlopen of the
       // same file does; otherwise the system's FFmpeg loads.
       void* plain = dlopen((value + "/" + library).c_str(), RTLD_NOW | RTLD_LOCAL);
       if (plain) dlclose(plain);
       EXPECT_EQ(ReadFile(folder + "/load"), run.used == Used::kValue && !plain ? "0 1 0" : "1 0 0");
       return run;
     }},
};

TEST(SdkSettingLimitTest, AValueLongerThanItsBufferIsNotUsedAndIsLoggedNeverCut) {
  int row = 0;
  for (const Key& key : kKeys) {
    // Short, at the limit, one character over it.
    for (const size_t length : {size_t{0}, key.limit, key.limit + 1}) {
      const std::string what = std::string(key.section) + "/" + key.key + " of " +
                               (length ? std::to_string(length) + " characters" : std::string("a short value"));
      const std::string folder = tqtest::TestDir() + "/limit-" + std::to_string(row++);
      fs::create_directories(folder);
      const auto [value, cut] = key.make(folder, length);
      ASSERT_TRUE(length == 0 || value.size() == length) << what;
      const Outcome run = key.run(folder, value, cut);
      const bool over = length > key.limit;
      EXPECT_STREQ(NameOf(run.used), NameOf(over ? Used::kNeither : Used::kValue)) << what;
      const std::regex refusal("Setting " + std::string(key.key) + " of section " + key.section + " in [^\r]* not used: its " +
                               std::to_string(length) + " characters are more than the " +
                               std::to_string(key.limit) + " it may have\r\n");
      EXPECT_EQ(std::regex_search(run.log, refusal), over) << what << "; the log:\n" << run.log;
    }
  }
}

}  // namespace
