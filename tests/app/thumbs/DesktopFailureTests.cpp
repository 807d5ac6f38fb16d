// What the desktop could not do reaches the user: the opener's exit code
// (fake openers that end with a given code), a session bus without a file
// manager, a shell gone before its opener ends, and the message box the main
// window shows for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../AppTestSupport.h"
#include "../RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/thumbs/DesktopShell.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

fs::path TestFolder(const std::string& name) {
  const fs::path folder = fs::path(tqtest::TestDir()) / "desktop_failures" /
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() / name;
  fs::create_directories(folder);
  return folder;
}

// An opener script at `path` that writes its argument into `<path>.arg`,
// waits (a bounded time) for `<path>.release` when `waits`, and ends with
// `exitCode`.
fs::path FakeOpener(const fs::path& path, int exitCode, bool waits = false) {
  const std::string base = path.string();
  std::ofstream script(path);
  script << "#!/bin/sh\n";
  if (waits) script << "i=0; while [ ! -e '" << base << ".release' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
  script << "printf '%s' \"$1\" > '" << base << ".part'\nmv '" << base << ".part' '" << base << ".arg'\nexit "
         << exitCode << "\n";
  script.close();
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// What a shell's request reported, and on which thread.
struct Outcome {
  scanner::ShellFailed Sink() {
    return [this](const QString& reason) {
      reasons.push_back(reason);
      onUiThread = QThread::currentThread() == qApp->thread();
    };
  }
  std::vector<QString> reasons;
  bool onUiThread = false;
};

// A bus that is not connected: no session bus at all.
QDBusConnection NoBus() { return QDBusConnection(QString()); }

TEST(DesktopFailures, TheOpenersExitCodeIsToldOnTheUiThreadOnceItHasEnded) {
  const fs::path file = TestFolder("files") / "page 1.pdf";
  const struct {
    int exitCode;
    const char* reason;  // null: opened
  } cases[] = {
      {0, nullptr},
      {2, "文件不存在"},
      {3, "没有设置打开它的程序"},
      {4, "打开它的程序未能运行"},
      {9, "打开程序出错（代码9）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exitCode);
    const fs::path opener = FakeOpener(TestFolder("openers") / ("exit-" + std::to_string(c.exitCode)), c.exitCode);
    scanner::FreedesktopShell shell(NoBus(), opener.string());
    Outcome outcome;
    shell.Open(file.wstring(), outcome.Sink());
    EXPECT_TRUE(outcome.reasons.empty());  // not before the opener ends
    if (c.reason) {
      ASSERT_TRUE(tqtest::PumpUntil([&] { return !outcome.reasons.empty(); }, std::chrono::seconds(10)));
      EXPECT_EQ(outcome.reasons, std::vector<QString>{QString::fromUtf8(c.reason)});
      EXPECT_TRUE(outcome.onUiThread);
    } else {
      ASSERT_TRUE(tqtest::PumpUntil([&] { return fs::exists(opener.string() + ".arg"); }, std::chrono::seconds(10)));
      tqtest::PumpFor(std::chrono::milliseconds(100));
      EXPECT_TRUE(outcome.reasons.empty());
    }
    std::ifstream argument(opener.string() + ".arg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(argument), {}), file.string());
  }

  // No opener at all: told at once.
  scanner::FreedesktopShell missing(NoBus(), "no-such-opener-anywhere");
  Outcome outcome;
  missing.Open(file.wstring(), outcome.Sink());
  EXPECT_EQ(outcome.reasons, std::vector<QString>{QStringLiteral("找不到打开程序“no-such-opener-anywhere”")});
}

// With no session bus, "show in folder" and "properties" open the folder;
// when even that fails, the caller hears why.
TEST(DesktopFailures, WithoutAFileManagerTheFolderIsOpenedAndItsFailureTold) {
  const fs::path file = TestFolder("scans") / "第 1 页.jpg";
  for (const bool properties : {false, true}) {
    for (const int exitCode : {0, 3}) {
      SCOPED_TRACE(std::string(properties ? "properties" : "show in folder") + " exit " + std::to_string(exitCode));
      const fs::path opener = FakeOpener(
          TestFolder("openers") / ((properties ? "p" : "f") + std::to_string(exitCode)), exitCode);
      scanner::FreedesktopShell shell(NoBus(), opener.string());
      Outcome outcome;
      if (properties)
        shell.ShowProperties(platform::Utf8ToWide(file.string()), outcome.Sink());
      else
        shell.ShowInFolder(platform::Utf8ToWide(file.string()), outcome.Sink());
      ASSERT_TRUE(tqtest::PumpUntil([&] { return fs::exists(opener.string() + ".arg"); }, std::chrono::seconds(10)));
      std::ifstream argument(opener.string() + ".arg");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(argument), {}), file.parent_path().string());
      if (exitCode == 0) {
        tqtest::PumpFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(outcome.reasons.empty());
      } else {
        ASSERT_TRUE(tqtest::PumpUntil([&] { return !outcome.reasons.empty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(outcome.reasons, std::vector<QString>{QStringLiteral("没有设置打开它的程序")});
      }
    }
  }
}

// An opener may run on long after the shell (and the program) let go of it:
// its end then reaches nothing.
TEST(DesktopFailures, AnOpenerEndingAfterTheShellIsGoneReachesNothing) {
  for (int round = 0; round < 5; ++round) {
    const fs::path opener = FakeOpener(TestFolder("openers") / ("late-" + std::to_string(round)), 3, true);
    bool told = false;
    {
      scanner::FreedesktopShell shell(NoBus(), opener.string());
      shell.Open(TestFolder("files").wstring(), [&told](const QString&) { told = true; });
    }
    std::ofstream(opener.string() + ".release");
    ASSERT_TRUE(tqtest::PumpUntil([&] { return fs::exists(opener.string() + ".arg"); }, std::chrono::seconds(20)));
    tqtest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(told);
  }
}

// The main window's "open save folder" with no program set up for folders:
// the message box says what could not be opened and why.
TEST(DesktopFailures, TheMainWindowTellsAnOpenerFailureInItsMessageBox) {
  const fs::path openers = TestFolder("path");
  FakeOpener(openers / "xdg-open", 3);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", (openers.string() + ":" + savedPath).c_str(), 1);

  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  const fs::path save = TestFolder("save") / "扫描 文件";
  frame.Options().SetSavePath(platform::Utf8ToWide(save.string()));
  const ModalAnswerer answer(std::chrono::milliseconds(100), "opener_failure_message");
  frame.Notify({"click", "open_save_path", nullptr, 0, {}});
  EXPECT_TRUE(tqtest::PumpUntil([&] { return !answer.Shown().isEmpty(); }, std::chrono::seconds(10)));
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(answer.Shown(), QStringLiteral("无法打开保存位置“%1”：没有设置打开它的程序").arg(QString::fromStdString(save.string())));
  EXPECT_TRUE(fs::is_directory(save));
  frame.close();
}

}  // namespace
}  // namespace scannertest
