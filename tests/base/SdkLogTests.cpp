/*
 * Tests the SDK log writer end to end. Each fixture test writes an ini through WriteSdkIni, starts
 * the SDK with Start, logs through TqWriteSdkMsg and reads the log file back through Lines, which
 * drops the start-up line. The tests check the line layout and timestamp, exact channel matching,
 * appending, long and unformattable messages, console output, waiting on the named cross-process
 * lock, shutdown while threads still log, two processes logging at once, and log paths that are no
 * regular file. started_ tells TearDown whether to deinit, so tests that call TqDeinitSdk
 * themselves clear it to avoid a second deinit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <ctime>
#include <fcntl.h>
#include <regex>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "core/sdk/SdkLog.h"
#include "platform/KnownFolders.h"
#include "platform/NamedLock.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

// The pid as eight uppercase hex digits, so pid 4660 gives "00001234", the form the tests pass to
// LogLinePattern for the process field.
std::string OwnPid() {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08X", static_cast<unsigned>(getpid()));
  return pid;
}

class SdkLogTest : public ::testing::Test {
 protected:
  // Starts the SDK with these channel lists and a log file.
  void Start(const std::string& logChannels, const std::string& consoleChannels = "") {
    // Set before the assertion so Lines reads the same file the ini names.
    log_ = tqtest::TestDir() + "/sdk.log";
    WriteSdkIni("[Sdk]\nLogName=" + logChannels + "\nConsoleName=" + consoleChannels + "\nLogPathName=" + log_ + "\n");
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    started_ = true;
  }
  void TearDown() override {
    if (started_) TqDeinitSdk();
  }
  // The log's lines apart from the start-up line.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines = LinesOf(ReadFile(log_));
    // Only a first line that holds the start-up text is dropped, so an empty log stays empty.
    if (!lines.empty() && lines[0].find("SDK初始化") != std::string::npos) lines.erase(lines.begin());
    return lines;
  }
  std::string log_;
  bool started_ = false;
};

TEST_F(SdkLogTest, LinesHaveTheExactLayoutAndTheLocalTime) {
  // The list probes the channel field's eleven-character width with a shorter name, an exactly
  // eleven-character one, a longer one and a two-character non-ASCII one.
  Start("Description,abc,ExactlyElev,LongerThanEleven,通道");
  // The same clock the log reads: time() runs on the coarse clock, which may
  // still show the previous second.
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  // before and after bracket the write, so the second printed in the line must fall within them.
  const time_t before = now();
  EXPECT_EQ(TqWriteSdkMsg(L"abc", L"value %d of %ls", 7, L"中文"), TQ_OK);
  const time_t after = now();
  TqWriteSdkMsg(L"ExactlyElev", L"x");
  TqWriteSdkMsg(L"LongerThanEleven", L"y");
  TqWriteSdkMsg(L"通道", L"z");

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(LogLinePattern("abc", "value 7 of 中文", OwnPid())))) << lines[0];
  // The channel field starts at column 39; the 19 characters from column 14 hold the timestamp
  // read below.
  EXPECT_EQ(lines[0].substr(39, 15), "[        abc] v") << "eight blanks pad a three-letter channel";
  EXPECT_EQ(lines[1].substr(39), "[ExactlyElev] x\r\n");
  EXPECT_EQ(lines[2].substr(39), "[LongerThanEleven] y\r\n");
  EXPECT_EQ(lines[3].substr(39), "[         通道] z\r\n") << "the width counts characters, not bytes";

  tm stamp{};
  ASSERT_TRUE(strptime(lines[0].substr(14, 19).c_str(), "%Y-%m-%d %H:%M:%S", &stamp));
  // With -1, mktime works out daylight saving itself instead of taking the stamp as standard time,
  // which could shift it by an hour.
  stamp.tm_isdst = -1;
  const time_t logged = mktime(&stamp);
  EXPECT_GE(logged, before);
  EXPECT_LE(logged, after);
}

TEST_F(SdkLogTest, ChannelsMatchExactlyAsWrittenInTheList) {
  // Empty tokens are dropped, " Camera" keeps its blank, and Dup is listed twice, so only
  // Description, " Camera" and a single Dup line are logged.
  Start(",Description, Camera,,Dup,Dup,");
  const wchar_t* channels[] = {L"Description", L"Camera", L"description", L" Camera", L"Dup", L""};
  for (const wchar_t* channel : channels) TqWriteSdkMsg(channel, L"%ls", channel);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << "Description, ' Camera' and one line for the listed-twice Dup";
  EXPECT_NE(lines[0].find("[Description] Description"), std::string::npos);
  EXPECT_NE(lines[1].find("[     Camera]  Camera"), std::string::npos);
  EXPECT_NE(lines[2].find("[        Dup] Dup"), std::string::npos);
}

TEST_F(SdkLogTest, TheFileIsAppendedToNeverTruncated) {
  log_ = tqtest::TestDir() + "/sdk.log";
  {
    // The old line is 13 bytes, which is why the check below skips exactly 13 characters before
    // counting the SDK's lines.
    FILE* old = std::fopen(log_.c_str(), "w");
    std::fputs("old contents\n", old);
    std::fclose(old);
  }
  Start("Description");
  TqWriteSdkMsg(L"Description", L"new");
  TqDeinitSdk();
  started_ = false;
  const std::string text = ReadFile(log_);
  EXPECT_EQ(text.rfind("old contents\n", 0), 0u) << text;
  EXPECT_EQ(LinesOf(text.substr(13)).size(), 3u) << "start, message and end lines follow";
}

TEST_F(SdkLogTest, MessagesOfAnyLengthAndUnformattableOnesAreLogged) {
  Start("Description");
  const std::wstring longText(100000, L'w');
  TqWriteSdkMsg(L"Description", L"<%ls>", longText.c_str());
  // "%s" takes 8-bit text through the locale; bytes the C locale cannot take
  // leave the format itself in the log instead of nothing.
  std::setlocale(LC_CTYPE, "C");
  // The two bytes cannot be converted under the C locale, so formatting fails and only the format
  // text "raw %s" is written.
  TqWriteSdkMsg(L"Description", L"raw %s", "\xC3\xA9");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("<" + std::string(100000, 'w') + ">\r\n"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 8), "raw %s\r\n");
}

TEST_F(SdkLogTest, BadArgumentsGive3) {
  Start("Description");
  EXPECT_EQ(TqWriteSdkMsg(nullptr, L"x"), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteSdkMsg(L"Description", nullptr), TQ_E_BAD_ARGUMENT);
  // An unlisted channel is not an error; it just writes nothing.
  EXPECT_EQ(TqWriteSdkMsg(L"Unlisted", L"x"), TQ_OK);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(SdkLogTest, ConsoleChannelsGoToStandardOutput) {
  const std::string captured = tqtest::TestDir() + "/stdout.txt";
  // Flushing first keeps earlier buffered output out of the captured file; saved restores the real
  // stdout afterwards.
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, STDOUT_FILENO);
  close(file);
  Start("", "Con");
  TqWriteSdkMsg(L"Con", L"to the console");
  TqWriteSdkMsg(L"Description", L"not listed");
  // The SDK is shut down while stdout still points at the file, so everything it prints lands
  // there; only the Con line is expected.
  TqDeinitSdk();
  started_ = false;
  dup2(saved, STDOUT_FILENO);
  close(saved);
  const std::vector<std::string> lines = LinesOf(ReadFile(captured));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(LogLinePattern("Con", "to the console", OwnPid()))));
}

TEST_F(SdkLogTest, LinesWaitForTheCrossProcessLogLock) {
  Start("Description");
  // A second holder of the named lock the SDK takes around each log write, as the path check below
  // confirms.
  platform::NamedLock other(L"{2988404C-F754-473B-90BA-DE6D2F1998DA}");
  other.Lock();  // as another process holding the log
  EXPECT_EQ(other.FilePath(), platform::RuntimeFolder() + "/tq-{2988404C-F754-473B-90BA-DE6D2F1998DA}.lock");
  std::atomic<bool> written{false};
  std::thread writer([&] {
    TqWriteSdkMsg(L"Description", L"after the lock");
    written = true;
  });
  // 50 ms without the line is taken as evidence that the writer is blocked on the lock.
  tqtest::PumpFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(written) << "a line was written while another holder had the log";
  EXPECT_TRUE(Lines().empty());
  other.Unlock();
  writer.join();
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(SdkLogTest, ShutDownWhileOtherThreadsLogLeavesOnlyWholeLines) {
  Start("Description");
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // Below the exports' initialised test, as components' own threads may be.
      for (int i = 0; !stop; ++i) tq::WriteSdkLogLine(L"Description", (L"worker " + std::to_wstring(t)).c_str());
    });
  tqtest::PumpFor(std::chrono::milliseconds(20));
  TqDeinitSdk();
  started_ = false;
  // The size right after shutdown; the workers keep calling afterwards, and the file must not
  // grow.
  const size_t sizeAtEnd = ReadFile(log_).size();
  tqtest::PumpFor(std::chrono::milliseconds(20));  // the workers go on calling
  stop = true;
  for (auto& writer : writers) writer.join();
  const std::string text = ReadFile(log_);
  EXPECT_EQ(text.size(), sizeAtEnd) << "nothing is written once the log is closed";
  // The start-up and shut-down lines share the channel, so they are allowed besides the worker
  // lines.
  const std::regex whole(LogLinePattern("Description", "(worker [0-3]|SDK初始化|SDK反初始化)", OwnPid()));
  const std::vector<std::string> lines = LinesOf(text);
  ASSERT_GT(lines.size(), 2u);
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(SdkLogTest, TwoProcessesLoggingAtOnceNeverTearALine) {
  // Start and deinit only to write the ini and the log path that both children read.
  Start("Stress");
  TqDeinitSdk();
  started_ = false;
  const pid_t first = StartSdkChild({"log", "300", "A"});
  const pid_t second = StartSdkChild({"log", "300", "B"});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (pid_t child : {first, second}) {
    const int status = WaitChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // No pid is given because the lines come from the two children; the 2000-character body makes a
  // torn line fail to match.
  const std::regex whole(LogLinePattern("Stress", "([AB]) ([0-9]{5}) x{2000}"));
  int next[2] = {0, 0};
  for (const std::string& line : LinesOf(ReadFile(log_))) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, whole)) << line.substr(0, 80);
    // next holds each process's next expected counter: index 0 for A, 1 for B.
    int& expected = next[parts[1] == "A" ? 0 : 1];
    EXPECT_EQ(std::stoi(parts[2]), expected++) << "each process's lines stay in order";
  }
  EXPECT_EQ(next[0], 300);
  EXPECT_EQ(next[1], 300);
}

TEST_F(SdkLogTest, ALogPathThatIsNoRegularFileIsSkipped) {
  const std::string fifo = tqtest::TestDir() + "/log.fifo";
  // Opening a FIFO for writing blocks until a reader appears, which is the start-up case the child
  // guards against.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = tqtest::TestDir() + "/log.folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
    WriteSdkIni("[Sdk]\nLogName=Stress\nLogPathName=" + path + "\n");
    // A child, so that a start-up that blocks cannot hang the tests.
    const pid_t child = StartSdkChild({"log", "3", "A"});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(ExitsWithin(child, 30, status)) << path << ": start-up blocked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path << ": " << status;
  }
}

TEST(SdkChannelsTest, SplitKeepsTokensAsWrittenAndDropsEmptyOnes) {
  using V = std::vector<std::wstring>;
  // Empty input and input of only commas both give no channels.
  EXPECT_EQ(tq::SplitChannels(L""), V{});
  EXPECT_EQ(tq::SplitChannels(L",,"), V{});
  EXPECT_EQ(tq::SplitChannels(L"Description, Camera"), (V{L"Description", L" Camera"}));
  // Blanks are kept, so "a" and "a " stay two distinct channels.
  EXPECT_EQ(tq::SplitChannels(L",a,,a ,"), (V{L"a", L"a "}));
}

}  // namespace
