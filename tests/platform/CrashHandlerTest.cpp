/*
 * Runs tq_platform_child in its crash mode and checks the crash handler's effect. The child must
 * die by the very signal that crashed it. Its report must hold the signal, registers, a backtrace
 * and a memory map, and at least one backtrace address must lie inside the child program's own
 * mapping. Another test places each kind of non-file at the report path and checks that the child
 * never hangs and that only regular files, or links to them, are overwritten. A final test
 * installs and removes the handler inside this test process, checking which signal actions it
 * takes and which it restores.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>
#include <sys/wait.h>

#include "ChildProcess.h"
#include "platform/CrashHandler.h"
#include "support/NotAFile.h"
#include "support/TestEnv.h"

namespace {

// `how` is both the crash mode passed to the child and the test-name suffix. `signal` is the
// expected terminating signal, and `name` is how the report spells it.
struct Crash {
  const char* how;
  int signal;
  const char* name;
};

// Lets gtest print the parameter as its crash mode.
void PrintTo(const Crash& crash, std::ostream* out) { *out << crash.how; }

// True when some backtrace address falls into a mapping of the child program,
// i.e. the report can be symbolised against it afterwards.
bool BacktraceReachesProgram(const std::string& report) {
  // Backtrace lines starting with "  #" give one hex address each, read from their first "0x". Map
  // lines ending in the program's name give a range. For example, "55d0c000-55d0e000 r-xp ...
  // /x/tq_platform_child" yields [0x55d0c000, 0x55d0e000), because stoul stops at the '-' and at
  // the space.
  std::vector<unsigned long> frames;
  std::vector<std::pair<unsigned long, unsigned long>> program;
  std::istringstream lines(report);
  std::string line;
  bool inBacktrace = false, inMap = false;
  while (std::getline(lines, line)) {
    if (line == "backtrace:") { inBacktrace = true; inMap = false; continue; }
    if (line == "memory map:") { inMap = true; inBacktrace = false; continue; }
    if (inBacktrace && line.rfind("  #", 0) == 0) {
      frames.push_back(std::stoul(line.substr(line.find("0x")), nullptr, 16));
    } else if (inMap && line.size() > 18 && line.ends_with("/tq_platform_child")) {
      const size_t dash = line.find('-');
      program.emplace_back(std::stoul(line.substr(0, dash), nullptr, 16),
                           std::stoul(line.substr(dash + 1), nullptr, 16));
    }
  }
  // Each range is half-open: the end address itself lies outside the mapping.
  for (unsigned long ip : frames)
    for (auto [begin, end] : program)
      if (ip >= begin && ip < end) return true;
  return false;
}

// tq_platform_child meeting its crash as a program without sanitizers does.
pid_t StartCrashingChild(const std::vector<std::string>& arguments) {
  // The sanitizer options go in as the child's environment, so a SIGSEGV reaches the crash handler
  // and its default action rather than the sanitizer's handler.
  return platformtest::StartHelper("tq_platform_child", arguments,
                                   platformtest::FatalSignalsUnhandledBySanitizers());
}

class CrashHandlerTest : public ::testing::TestWithParam<Crash> {};

TEST_P(CrashHandlerTest, WritesTheReportAndEndsTheProcess) {
  const Crash crash = GetParam();
  // Each crash mode gets its own report file in the test folder.
  const std::string report = tqtest::TestDir() + "/crash-" + crash.how + ".txt";
  const pid_t child = StartCrashingChild({"crash", report, crash.how});
  ASSERT_GT(child, 0);
  const int status = platformtest::WaitChild(child);
  // WEXITSTATUS only means something when the child exited normally, which is exactly the failure
  // being reported here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), crash.signal) << "the process dies by the signal itself";

  const std::string text = platformtest::ReadFile(report);
  // For the segv row this looks for "signal: 11 (SIGSEGV)".
  EXPECT_NE(text.find("signal: " + std::to_string(crash.signal) + " (" + crash.name + ")"), std::string::npos)
      << text.substr(0, 300);
  EXPECT_NE(text.find("registers:\n  rip 0x"), std::string::npos);
  EXPECT_NE(text.find("backtrace:\n  #0 0x"), std::string::npos);
  EXPECT_NE(text.find("memory map:\n"), std::string::npos);
  EXPECT_TRUE(BacktraceReachesProgram(text)) << "a frame lies in the crashing program's own code\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest,
                         ::testing::Values(Crash{"segv", SIGSEGV, "SIGSEGV"}, Crash{"abort", SIGABRT, "SIGABRT"},
                                           Crash{"fpe", SIGFPE, "SIGFPE"}),
                         [](const auto& info) { return std::string(info.param.how); });

// An empty report path still runs the crash through to death by the signal.
TEST(CrashHandlerNoReportTest, WithoutAReportPathTheProcessStillDiesByTheSignal) {
  const pid_t child = StartCrashingChild({"crash", "", "segv"});
  ASSERT_GT(child, 0);
  const int status = platformtest::WaitChild(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

// Whatever sits at the report path, the crashing process dies by its signal
// and never waits; only a regular file (reached directly or through a link)
// takes the report, in place of what it held.
TEST(CrashHandlerNoReportTest, OnlyARegularFileTakesTheReportAndTheProcessDiesWhateverIsThere) {
  namespace fs = std::filesystem;
  // `place` sets up whatever sits at the path and returns false if it could not. `reportIn` tells
  // which path must end up holding the report.
  struct Row {
    std::string what;
    std::function<bool(const std::string& path)> place;
    std::string reportIn;  // "path" or "target"; empty for none
  };
  const std::string folder = tqtest::TestDir() + "/dumps";
  fs::create_directories(folder);
  const std::string target = folder + "/target";
  std::vector<Row> rows;
  // Each kind in kEveryNotAFile gets one row, and none of them may take a report.
  for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile)
    rows.push_back({tqtest::NameOf(kind), [kind](const std::string& path) { return tqtest::PlaceNotAFile(kind, path); }, ""});
  rows.push_back({"link to a FIFO",
                  [&](const std::string& path) {
                    return tqtest::PlaceNotAFile(tqtest::NotAFile::kFifo, target) && symlink(target.c_str(), path.c_str()) == 0;
                  },
                  ""});
  // The path points into a "gone" subfolder that is never created.
  rows.push_back({"missing folder", [](const std::string&) { return true; }, ""});
  rows.push_back({"regular file", [](const std::string& path) { return bool(std::ofstream(path) << "older report"); }, "path"});
  rows.push_back({"link to a regular file",
                  [&](const std::string& path) {
                    return bool(std::ofstream(target) << "older report") && symlink(target.c_str(), path.c_str()) == 0;
                  },
                  "target"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The folder is wiped for each row so that nothing from the previous row remains at the path.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = row.what == "missing folder" ? folder + "/gone/report" : folder + "/report";
    ASSERT_TRUE(row.place(path));
    const pid_t child = StartCrashingChild({"crash", path, "segv"});
    ASSERT_GT(child, 0);
    int status = 0;
    // Bounding the wait at 30 s turns a hung child into a failure rather than a stalled suite, and
    // ExitsWithin kills that child.
    ASSERT_TRUE(platformtest::ExitsWithin(child, 30, status)) << "the crashing process hangs";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    if (row.reportIn.empty()) continue;
    const std::string text = platformtest::ReadFile(row.reportIn == "path" ? path : target);
    // The report must begin at offset 0, and the old text must be absent. Together these show the
    // file was replaced, not appended to.
    EXPECT_EQ(text.rfind("crash report\nsignal: 11 (SIGSEGV)", 0), 0u) << text.substr(0, 100);
    EXPECT_EQ(text.find("older report"), std::string::npos);
    if (row.reportIn == "target") {
      EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
    }
  }
}

// The order matters below: indices 0 to 3 are checked in a loop, and index 4 is SIGABRT.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Passing nullptr as the new action only reads the current one.
struct sigaction ActionOf(int signal) {
  struct sigaction action{};
  sigaction(signal, nullptr, &action);
  return action;
}

// sa_handler is only meaningful when SA_SIGINFO is clear, so a three-argument handler never counts
// as the default.
bool IsDefault(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

void ProgramsOwnHandler(int) {}

// In this process: whatever a sanitizer or the program already handles is
// left alone, the rest is taken and given back on removal; a handler the
// program puts in place afterwards survives the removal.
TEST(CrashHandlerInstallTest, TakesOnlyDefaultSignalsAndGivesBackOnlyItsOwn) {
  // SIGILL gets the program's own handler before installation, so that signal must be left alone.
  // illBefore keeps the real action so it can be restored at the end.
  struct sigaction own{};
  own.sa_handler = ProgramsOwnHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before[std::size(kFatalSignals)], illBefore{};
  sigaction(SIGILL, &own, &illBefore);  // the program's, from the start
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) before[i] = ActionOf(kFatalSignals[i]);

  ASSERT_TRUE(platform::InstallCrashHandler(""));
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    const struct sigaction now = ActionOf(kFatalSignals[i]);
    if (IsDefault(before[i])) {
      EXPECT_FALSE(IsDefault(now)) << "signal " << kFatalSignals[i] << " is taken";
    } else {
      EXPECT_EQ(now.sa_handler, before[i].sa_handler) << "signal " << kFatalSignals[i] << " is left alone";
    }
  }
  // before[4] is SIGABRT. Whether the handler took it is shown only in the failure message,
  // because either way the later handler must survive.
  const bool abortTaken = IsDefault(before[4]);
  // The handler is replaced after installation. Removal must not overwrite it with the saved
  // default.
  sigaction(SIGABRT, &own, nullptr);  // the program's, put in place later
  platform::RemoveCrashHandler();

  // SIGILL at index 3 already held the program's handler beforehand, so it also compares equal
  // here.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(ActionOf(kFatalSignals[i]).sa_handler, before[i].sa_handler) << "signal " << kFatalSignals[i];
  EXPECT_EQ(ActionOf(SIGILL).sa_handler, &ProgramsOwnHandler);
  EXPECT_EQ(ActionOf(SIGABRT).sa_handler, &ProgramsOwnHandler) << "taken: " << abortTaken;
  // Both original actions are restored so that later tests in this process start as before.
  sigaction(SIGILL, &illBefore, nullptr);
  sigaction(SIGABRT, &before[4], nullptr);
}

}  // namespace
