// Qt's own windows (the folder picker, the print and colour dialogs, their
// standard buttons, the sizes, types and dates of the file dialog's list)
// speak the program's language, Chinese, whatever the system's locale: a
// program whose every text is Chinese sets its locale and loads Qt's
// Chinese translations at start, while the C library's locale stays the
// user's. Each locale is a process of its own, started with that LANG,
// since Qt reads the system's locale once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"
#include "app/settingsdlg/SettingDialog.h"
#include "platform/Spawn.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

constexpr char kChildMark[] = "TQ_DIALOG_TEXTS_CHILD";

// The child sets the program's locale as the program's start does: before
// the test main makes the QApplication, so before anything of Qt runs.
const bool kProgramLocale = [] {
  if (std::getenv(kChildMark)) scanner::UseProgramLocale();
  return true;
}();

// The title and button texts of the modal window that opens while `open`
// runs; the window is answered with Cancel.
QString ModalTexts(const std::function<void()>& open) {
  QString texts;
  QObject answering;  // the timers go with it, should the window not come
  QTimer::singleShot(300, &answering, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    texts = modal->windowTitle();
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
      if (button->isVisible() && !button->text().isEmpty()) texts += " | " + button->text();
    if (qobject_cast<QFileDialog*>(modal)) SaveScreenshot(*modal, "folder-picker-" + std::string(getenv(kChildMark)));
    modal->close();
  });
  // Should none come, nothing waits.
  QTimer::singleShot(10000, &answering, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  open();
  return texts;
}

// The child's part: the program's start-up translations, then the texts of
// Qt's dialogs as the program opens them, one "name=texts" line each.
TEST(QtTranslations, DialogTextsInAChildProcess) {
  if (!std::getenv(kChildMark)) GTEST_SKIP() << "runs in the processes QtsOwnDialogsAreChineseWhateverTheLocale starts";
  ASSERT_NE(scanner::InstallProgramTranslations(), nullptr);
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  scanner::SettingDialog settings(&frame, frame.Options(), {});
  const QString folder = ModalTexts([&] { settings.Notify({"click", "set_save_path"}); });
  QPrinter printer;
  QPrintDialog print(&printer, &frame);
  const QString printing = ModalTexts([&] { print.exec(); });
  QColorDialog colour(&frame);
  const QString colours = ModalTexts([&] { colour.exec(); });
  std::printf("\nfolder=%s\nprint=%s\ncolour=%s\ncancel=%s\n", qPrintable(folder), qPrintable(printing),
              qPrintable(colours), qPrintable(QCoreApplication::translate("QPlatformTheme", "Cancel")));
  frame.close();

  // The file dialog's list of a folder, as its model gives it: name, size,
  // type and date of a file of 6 bytes.
  const QString listed = QString::fromStdString(tqtest::TestDir()) + "/listed";
  QDir().mkpath(listed);
  QFile file(listed + "/a.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("hello\n");
  file.close();
  QFileSystemModel model;
  const QModelIndex folderIndex = model.setRootPath(listed);
  const auto cell = [&](int column) { return model.index(0, column, folderIndex).data().toString(); };
  tqtest::PumpUntil([&] { return model.rowCount(folderIndex) == 1 && !cell(3).isEmpty(); }, std::chrono::seconds(20));
  const QDateTime modified = QFileInfo(file).lastModified();
  std::printf("locale=%s\nsize=%s\ntype=%s\ndate=%s\nchinese_date=%s\n", qPrintable(QLocale().name()),
              qPrintable(cell(1)), qPrintable(cell(2)), qPrintable(cell(3)),
              qPrintable(QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat)));
  // What C code reads and writes stays as the C library has it.
  char number[16];
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  std::printf("c_numeric=%s\nc_number=%s %g\n", std::setlocale(LC_NUMERIC, nullptr), number, std::strtod("2.5", nullptr));
  std::fflush(stdout);
}

std::map<std::string, std::string> Lines(const std::string& output) {
  std::map<std::string, std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (const size_t equals = line.find('='); equals != std::string::npos)
      lines[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return lines;
}

TEST(QtTranslations, QtsOwnDialogsAreChineseWhateverTheLocale) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "Qt's file dialog gathers file details on a thread of its own, whose hand-overs are invisible "
                  "to ThreadSanitizer";
#endif
  const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(QFile::exists(translations + "/qtbase_zh_CN.qm"))
      << "Qt's translations are not installed in " << translations.toStdString();
  // What else would choose the language goes; the row's LANG alone speaks.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
  for (const char* lang : {"C.UTF-8", "en_US.UTF-8", "", "zh_CN.UTF-8"}) {
    const std::string row = *lang ? lang : "unset";
    SCOPED_TRACE("LANG " + row);
    if (*lang) setenv("LANG", lang, 1);
    else unsetenv("LANG");
    setenv(kChildMark, row.c_str(), 1);
    const platform::ProgramResult child = platform::RunProgram(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=QtTranslations.DialogTextsInAChildProcess"}, 1 << 20, 60000);
    ASSERT_TRUE(child.exited && child.exitCode == 0) << child.output;
    std::map<std::string, std::string> texts = Lines(child.output);
    const auto has = [&](const char* dialog, const char* text) {
      const auto found = texts.find(dialog);
      return found != texts.end() && found->second.find(text) != std::string::npos;
    };
    EXPECT_TRUE(has("folder", "查找目录") && has("folder", "取消")) << child.output;
    EXPECT_TRUE(has("print", "打印") && has("print", "取消")) << child.output;
    EXPECT_TRUE(has("colour", "选择颜色")) << child.output;
    EXPECT_TRUE(has("cancel", "取消")) << child.output;
    // The file dialog's sizes, types and dates in Chinese too.
    EXPECT_EQ(texts["locale"], "zh_CN");
    EXPECT_EQ(texts["size"], "6 字节");
    EXPECT_EQ(texts["type"], "纯文本文档");
    EXPECT_EQ(texts["date"], texts["chinese_date"]);
    EXPECT_EQ(texts["c_number"], "1.5 2.5");
    EXPECT_EQ(texts["c_numeric"].rfind("zh", 0), std::string::npos) << texts["c_numeric"];
  }
  unsetenv(kChildMark);
}

}  // namespace
}  // namespace scannertest
