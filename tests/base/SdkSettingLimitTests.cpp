// Settings the SDK keeps in fixed-size buffers (paths, folders, channel
// lists): a value that fits is used as written; one character more and it is
// not used at all, as if not set, with a log line that names it. Never is it
// cut to the buffer, where it would name another file, folder or channel.
// The same holds for a value whose bytes decode in no charset of the file,
// which read as they are would name a file or folder with U+FFFD in it,
// while a GB18030 value in a UTF-8 file, a GB18030 value whose bytes are
// valid UTF-8 too in a GB18030 file, and a UTF-8 value in a GB18030 file are
// used under their decoded names. A UTF-8 value in a GB18030 file that
// decodes in both and shows neither is not used: its bytes do not tell
// which name it is.
#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "capture/recorder/MediaManager.h"
#include "core/sdk/SdkState.h"
#include "platform/ProfileEncoding.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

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

// Which name a run used: the one the value holds (decoded), a wrong one
// (the value cut by one character, or its bytes taken as they are), or
// neither (the setting's default).
enum class Used { kValue, kWrong, kNeither };

const char* NameOf(Used used) {
  switch (used) {
    case Used::kValue: return "the value";
    case Used::kWrong: return "the value cut or taken as its bytes";
    default: return "neither";
  }
}

// How a row writes the value: of a length (0: a short one), with bytes that
// decode in no charset (a Latin-1 name), as a GB18030 line that a legacy
// editor added to a UTF-8 file, as a GB18030 line valid in UTF-8 too in a
// GB18030 file, or as a UTF-8 line in a GB18030 file (one that GB2312 has
// characters for too, in a file with another UTF-8 line, and one it has
// not); and a Russian name in a UTF-8 file, whose letters а-п GB18030
// reads as GB2312 hanzi (папка as 锌邪锌泻邪).
enum class Form {
  kLength,
  kUndecodable,
  kGb18030,
  kGb18030ValidUtf8,
  kUtf8InGb18030,
  kUndecidedInGb18030,
  kCyrillicUtf8,
};

// A row's value: its bytes in the file, the name they hold, and the wrong
// name a fault would take.
struct Value {
  std::string written;
  std::string name;
  std::string wrong;
  std::string otherLines;  // appended to the file
};

// "café" as a file in Latin-1 writes it: 0xE9 followed by no byte that
// continues it, in UTF-8 or in GB18030.
const std::string kLatin1Name = "caf\xE9";
// "日志" ("log") in GB18030, which is not UTF-8.
const std::string kGb18030Name = "\xC8\xD5\xD6\xBE";
// UTF-8 lines that make a file with one GB18030 line a UTF-8 file.
const std::string kUtf8Lines = "[备注]\n说明=设置文件\n作者=测试\n";
// 图片 ("pictures") in GB18030, CD BC C6 AC, which UTF-8 reads as ͼƬ.
const std::string kValidUtf8Name = "图片";
// 保存 ("saved") in UTF-8, which GB18030 reads as 淇濆瓨.
const std::string kUtf8Name = "保存";
// 便楼 in UTF-8, which GB18030 reads as 渚挎ゼ, all of them GB2312 characters.
const std::string kUndecidedName = "便楼";

// Bytes as a decoded name: what a reader that took the value whole would
// name.
std::string Decoded(const std::string& bytes, platform::ProfileCharset charset) {
  return platform::WideToUtf8(platform::DecodeProfileText(bytes, charset));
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
  // The value in `folder` of a form (of `length` characters: a short value
  // when 0); nothing where the key has no such row.
  std::function<std::optional<Value>(const std::string& folder, Form form, size_t length)> make;
  std::function<Outcome(const std::string& folder, const Value& value)> run;
};

// A file path; the file is the SDK's to write.
std::optional<Value> FilePath(const std::string& folder, Form form, size_t length) {
  switch (form) {
    case Form::kUndecodable: {
      const std::string path = folder + "/" + kLatin1Name;
      return Value{path, Decoded(path, platform::ProfileCharset::kUtf8), path, ""};
    }
    case Form::kGb18030: {
      const std::string path = folder + "/" + kGb18030Name;
      return Value{path, Decoded(path, platform::ProfileCharset::kGb18030), path, kUtf8Lines};
    }
    // Files made by iconv, as the legacy editor's.
    case Form::kGb18030ValidUtf8: {
      const std::string path = tqtest::Iconv(folder + "/" + kValidUtf8Name, "UTF-8", "GB18030");
      return Value{path, folder + "/" + kValidUtf8Name, Decoded(path, platform::ProfileCharset::kUtf8),
                   tqtest::Iconv("[Setting]\nTextWatermarkText=水印\nTimeWatermarkFontName=宋体\n", "UTF-8", "GB18030")};
    }
    case Form::kUtf8InGb18030:
    case Form::kUndecidedInGb18030: {
      const std::string path = folder + "/" + (form == Form::kUtf8InGb18030 ? kUtf8Name : kUndecidedName);
      // The file has another UTF-8 line (a Russian word, which shows UTF-8),
      // so its lines are in both charsets and one that shows neither is
      // named; in a file of GB18030 lines alone it would read as GB18030.
      const std::string other = form == Form::kUndecidedInGb18030 ? "Папка=документы\n" : "";
      return Value{path, path, Decoded(path, platform::ProfileCharset::kGb18030),
                   tqtest::Iconv("[备注]\n说明=机密文件\n作者=测试\n", "UTF-8", "GB18030") + other};
    }
    case Form::kCyrillicUtf8: {
      const std::string path = folder + "/папка";
      return Value{path, path, Decoded(path, platform::ProfileCharset::kGb18030), "[Примечание]\nпапка=документы\n"};
    }
    case Form::kLength: break;
  }
  if (length == 0) return Value{folder + "/short", folder + "/short", folder + "/shor", ""};
  const std::string path = PathOfLength(folder, length);
  return Value{path, path, path.substr(0, length - 1), ""};
}

// A folder; both the one it names and the wrong one are made, each with a
// damaged FFmpeg (a library that cannot load, so a load that looks there is
// told apart from one that does not).
std::optional<Value> LibraryFolderPath(const std::string& folder, Form form, size_t length) {
  std::optional<Value> value = FilePath(folder, form, length);
  for (const std::string& made : {value->name, value->wrong}) {
    fs::create_directories(made);
    for (const char* library : tq::capture::kFfmpegLibraryFiles)
      std::ofstream(made + "/" + library) << "not a library";
  }
  return value;
}

// A channel list whose cut by one lists another channel, "Probe" for
// "ProbeX"; with bytes that do not decode, a name of them beside "ProbeX".
std::optional<Value> ChannelList(const std::string&, Form form, size_t length) {
  const std::string name = "ProbeX";
  if (form == Form::kUndecodable) return Value{kLatin1Name + "," + name, name, "", ""};
  if (form != Form::kLength) return std::nullopt;
  const std::string value = std::string(length > name.size() ? length - name.size() : 0, ',') + name;
  return Value{value, value, value.substr(0, value.size() - 1), ""};
}

std::string Ini(const std::string& sdkLines, const std::string& rest = "") {
  return "[Sdk]\n" + sdkLines + rest;
}

// The log lines of one in-process run that writes a line on each of the two
// probe channels: which of them reached `where` ("ProbeX" the value's,
// "Probe" its cut's).
Used ProbesIn(const std::string& where) {
  if (std::regex_search(where, std::regex("\\[ *ProbeX\\] value\r\n"))) return Used::kValue;
  if (std::regex_search(where, std::regex("\\[ *Probe\\] cut\r\n"))) return Used::kWrong;
  return Used::kNeither;
}

void WriteProbes() {
  TqWriteSdkMsg(L"ProbeX", L"value");
  TqWriteSdkMsg(L"Probe", L"cut");
}

const Key kKeys[] = {
    {"Sdk", "DumpPathName", 511, FilePath,
     [](const std::string& folder, const Value& value) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\nDumpPathName=" + value.written + "\n",
                       value.otherLines));
       Outcome run;
       const int status = RunChild({"crash"}, platformtest::FatalSignalsUnhandledBySanitizers());
       EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
       run.log = ReadFile(log);
       // The report lands where a plain open of the name would create it.
       run.used = access(value.name.c_str(), F_OK) == 0    ? Used::kValue
                  : access(value.wrong.c_str(), F_OK) == 0 ? Used::kWrong
                                                           : Used::kNeither;
       return run;
     }},
    {"Sdk", "LogPathName", 259, FilePath,
     [](const std::string&, const Value& value) {
       WriteSdkIni(Ini("ConsoleName=Description\nLogName=ProbeX\nLogPathName=" + value.written + "\n",
                       value.otherLines));
       Outcome run;
       run.log = Console([] {
         TqInitSdk();
         TqWriteSdkMsg(L"ProbeX", L"value");
         TqDeinitSdk();
       });
       run.used = ProbesIn(ReadFile(value.name)) == Used::kValue ? Used::kValue
                  : access(value.wrong.c_str(), F_OK) == 0        ? Used::kWrong
                                                                  : Used::kNeither;
       return run;
     }},
    {"Sdk", "LogName", 511, ChannelList,
     [](const std::string& folder, const Value& value) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("ConsoleName=Description\nLogName=" + value.written + "\nLogPathName=" + log + "\n"));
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
     [](const std::string& folder, const Value& value) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("ConsoleName=" + value.written + "\nLogName=Description\nLogPathName=" + log + "\n"));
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
     [](const std::string& folder, const Value& value) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\n",
                       "[BarcodeMgr2]\nLibPath=" + value.written + "\n" + value.otherLines));
       TqInitSdk();
       const std::string found = tq::LibraryFolder(L"BarcodeMgr2");
       const std::string sdkFolder = tq::SdkModuleFolder();
       TqDeinitSdk();
       Outcome run;
       run.log = ReadFile(log);
       run.used = found == value.name + "/"    ? Used::kValue
                  : found == value.wrong + "/" ? Used::kWrong
                                               : Used::kNeither;
       EXPECT_TRUE(run.used != Used::kNeither || found == sdkFolder) << found;
       return run;
     }},
    // FFmpeg: from LibPath, else by the system's library search.
    {"MediaMgr", "LibPath", 259, LibraryFolderPath,
     [](const std::string& folder, const Value& value) {
       const std::string log = folder + "/sdk.log";
       WriteSdkIni(Ini("LogName=Description\nLogPathName=" + log + "\n",
                       "[MediaMgr]\nLibPath=" + value.written + "\n" + value.otherLines));
       Outcome run;
       const int status = RunChild({"load", "media", "1", folder});
       EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
       run.log = ReadFile(log);
       const std::string library = tq::capture::kFfmpegLibraryFiles[0];
       const bool triedValue = run.log.find("cannot load " + value.name + "/" + library) != std::string::npos;
       const bool triedWrong = run.log.find("cannot load " + value.wrong + "/" + library) != std::string::npos;
       run.used = triedValue ? Used::kValue : triedWrong ? Used::kWrong : Used::kNeither;
       // Where the value is used, the load fails as a plain dlopen of the
       // same file does; otherwise the system's FFmpeg loads.
       void* plain = dlopen((value.name + "/" + library).c_str(), RTLD_NOW | RTLD_LOCAL);
       if (plain) dlclose(plain);
       EXPECT_EQ(ReadFile(folder + "/load"), run.used == Used::kValue && !plain ? "0 1 0" : "1 0 0");
       return run;
     }},
};

// Every name under `folder`, to tell what a run made there.
std::set<std::string> NamesUnder(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().native());
  return names;
}

// A name the SDK made that holds U+FFFD or bytes that are no UTF-8.
std::string OddNameMade(const std::set<std::string>& before, const std::set<std::string>& after) {
  for (const std::string& name : after) {
    if (before.count(name)) continue;
    const std::string last = fs::path(name).filename().native();
    const bool replaced = last.find("\xEF\xBF\xBD") != std::string::npos;
    if (replaced || !platform::DecodesWhole(last, platform::ProfileCharset::kUtf8)) return name;
  }
  return {};
}

TEST(SdkSettingLimitTest, AValueLongerThanItsBufferOrNotDecodedIsNotUsedAndIsLoggedNeverCut) {
  const std::string notDecoded = platform::Gb18030Available() ? "its bytes are neither valid UTF-8 nor GB18030"
                                                              : "its bytes are not valid UTF-8";
  int row = 0;
  for (const Key& key : kKeys) {
    struct Row {
      Form form;
      size_t length;
      std::string what;
    };
    const std::vector<Row> rows = {
        {Form::kLength, 0, "a short value"},
        {Form::kLength, key.limit, std::to_string(key.limit) + " characters"},
        {Form::kLength, key.limit + 1, std::to_string(key.limit + 1) + " characters"},
        {Form::kUndecodable, 0, "bytes that decode in no encoding"},
        {Form::kGb18030, 0, "a GB18030 line in a UTF-8 file"},
        {Form::kGb18030ValidUtf8, 0, "a GB18030 file whose value is valid UTF-8 too"},
        {Form::kUtf8InGb18030, 0, "a UTF-8 line in a GB18030 file"},
        {Form::kUndecidedInGb18030, 0, "a UTF-8 line in a GB18030 file that reads as GB2312 too"},
        {Form::kCyrillicUtf8, 0, "a Russian name in a UTF-8 file"},
    };
    for (const Row& r : rows) {
      if (r.form != Form::kLength && r.form != Form::kUndecodable && !platform::Gb18030Available()) continue;
      const std::string what = std::string(key.section) + "/" + key.key + " of " + r.what;
      const std::string folder = tqtest::TestDir() + "/limit-" + std::to_string(row++);
      fs::create_directories(folder);
      const std::optional<Value> value = key.make(folder, r.form, r.length);
      if (!value) continue;
      ASSERT_TRUE(r.length == 0 || value->written.size() == r.length) << what;
      const std::set<std::string> before = NamesUnder(folder);
      const Outcome run = key.run(folder, *value);
      const bool over = r.length > key.limit;
      const bool undecided = r.form == Form::kUndecidedInGb18030;
      const bool refused = over || r.form == Form::kUndecodable || undecided;
      EXPECT_STREQ(NameOf(run.used), NameOf(refused ? Used::kNeither : Used::kValue)) << what;
      const std::string why = over      ? "its " + std::to_string(r.length) + " characters are more than the " +
                                         std::to_string(key.limit) + " it may have"
                              : undecided ? "its bytes are valid both as UTF-8 and as GB18030 and do not tell which"
                                          : notDecoded;
      const std::regex refusal("Setting " + std::string(key.key) + " of section " + key.section +
                               " in [^\r]* not used: " + why + "\r\n");
      EXPECT_EQ(std::regex_search(run.log, refusal), refused) << what << "; the log:\n" << run.log;
      EXPECT_EQ(OddNameMade(before, NamesUnder(folder)), "") << what;
    }
  }
}

}  // namespace
