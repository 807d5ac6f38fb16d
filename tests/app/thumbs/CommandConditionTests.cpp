// The strip's commands meeting what the disk and the files really do, on
// the real SDK, strip and message box: a full disk under a composition, a
// picture replaced by text, a disk whose Trash cannot be made, a file removed
// behind the program's back. Each command tells what failed and why, naming
// the thing at fault (the file, the Trash, the save folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../AppTestSupport.h"
#include "../compose/ComposeSdk.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/capture/FileNaming.h"
#include "app/thumbs/DesktopShell.h"
#include "app/thumbs/ThumbCommands.h"
#include "platform/Text.h"
#include "support/BindMount.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

void Picture(const fs::path& path) {
  // Noise, so that a few pages outgrow a small disk.
  QImage picture(300, 200, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
  ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
}

// Keeps the text of every message box that opens and answers it; leaves
// the composition window to run, closes any other window that waits.
class MessageAnswerer {
 public:
  MessageAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = dynamic_cast<scanner::MsgBox*>(modal)) {
        shown_ << box->Msg();
        box->Close(0);
      } else if (modal && modal->objectName() != "TqScannerCompose") {
        modal->close();
      }
    });
    timer_.start(50);
  }
  const QStringList& Shown() const { return shown_; }

 private:
  QTimer timer_;
  QStringList shown_;
};

struct CommandConditions : ::testing::Test {
  void SetUp() override {
    if (!full.mounted() || !trashless.mounted()) GTEST_SKIP() << "no tmpfs here: " << full.error();
    fs::create_directories(fs::path(full.path()) / "Image");
    std::ofstream(fs::path(full.path()) / "filler", std::ios::binary) << std::string(256 * 1024, 'x');
    // The disk's own Trash cannot be made: a file holds its name.
    std::ofstream(fs::path(trashless.path()) / (".Trash-" + std::to_string(getuid()))) << "not a folder";
    WriteSettingsFile("[Camera]\nType=0\n");
    ASSERT_EQ(sdk.InitSdk(), TQ_OK);
    frame = std::make_unique<scanner::FrameWnd>(sdk);
    frame->show();
  }
  void TearDown() override {
    if (!frame) return;
    frame->close();
    frame.reset();
    sdk.DeinitSdk();
  }
  TqThumbnail Strip() const { return static_cast<TqThumbnail>(frame->Strip()); }
  void Command(const wchar_t* command) { frame->ThumbnailCommand(frame->Strip(), command); }
  // Lists `names`, written as pictures in `folder`; every tile selected and
  // ticked as asked, the last one current.
  void List(const fs::path& folder, std::initializer_list<const char*> names, bool select, bool tick) {
    fs::create_directories(folder);
    int32_t index = 0;
    for (const char* name : names) {
      Picture(folder / name);
      ASSERT_EQ(sdk.AddThumbnailItem(frame->Strip(), (folder / name).wstring()), TQ_OK);
      ASSERT_EQ(TqSetThumbnailItemCheck(Strip(), index, tick ? 1 : 0), TQ_OK);
      ++index;
    }
    for (int32_t i = 0; i < index; ++i) ASSERT_EQ(TqSetThumbnailItemState(Strip(), i, select ? 1 : 0), TQ_OK);
  }
  static void ToText(const fs::path& path) { std::ofstream(path, std::ios::trunc) << "a picture no longer"; }
  void Rename(const QString& name) {
    Command(L"rename");
    auto* box = frame->findChild<QLineEdit*>("ThumbnailRename");
    ASSERT_NE(box, nullptr);
    box->setText(name);
    ASSERT_EQ(TqDisableThumbnailCurrentItemRename(Strip()), TQ_OK);
  }

  tqtest::SmallDisk full{128 * 1024};
  tqtest::SmallDisk trashless{1 << 20};
  const fs::path own = fs::path(tqtest::TestDir()) / "command_conditions";
  scanner::Sdk& sdk = scanner::RealSdk();
  std::unique_ptr<scanner::FrameWnd> frame;
};

TEST_F(CommandConditions, EveryCommandTellsWhatFailedAndWhy) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the windows of these commands start Qt's pooled threads, whose hand-overs are invisible to "
                  "ThreadSanitizer";
#endif
  const fs::path fullImages = fs::path(full.path()) / "Image";
  const struct {
    const char* name;
    fs::path save;                   // the save folder
    std::function<void(const fs::path&)> act;  // in a fresh folder of pictures
    QString told;
    std::function<void(const fs::path&)> after;
  } cases[] = {
      {"compose PDF onto a full disk", full.path(),
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png", "c.png"}, false, true);
         Command(L"pdf");
       },
       QStringLiteral("合成文档未能保存到“%1/Image”：磁盘空间不足").arg(QString::fromStdString(full.path())),
       [&](const fs::path&) { EXPECT_TRUE(fs::is_empty(fullImages)); }},
      {"compose TIFF onto a full disk", full.path(),
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png", "c.png"}, false, true);
         Command(L"tiff");
       },
       QStringLiteral("合成文档未能保存到“%1/Image”：磁盘空间不足").arg(QString::fromStdString(full.path())),
       [&](const fs::path&) { EXPECT_TRUE(fs::is_empty(fullImages)); }},
      {"compose three ticked, one replaced by text", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png", "c.png"}, false, true);
         ToText(folder / "b.png");
         Command(L"pdf");
       },
       QStringLiteral("“b.png”未合成到文档中：不是图片，或图片已损坏"),
       [&](const fs::path&) {
         const fs::path pdf = own / "save" / "Image" / "000001.pdf";
         EXPECT_EQ(DocumentPages(pdf.wstring()), 2);
       }},
      {"compose ticked pictures all replaced by text", own / "save2",
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png"}, false, true);
         ToText(folder / "a.png");
         ToText(folder / "b.png");
         Command(L"tiff");
       },
       QStringLiteral("合成文档未能保存：勾选的图片都无法读取\n"
                      "无法读取“a.png”、“b.png”：不是图片，或图片已损坏"),
       [&](const fs::path&) { EXPECT_TRUE(fs::is_empty(own / "save2" / "Image")); }},
      {"combine two pictures replaced by text", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png"}, true, false);
         ToText(folder / "a.png");
         ToText(folder / "b.png");
         Command(L"combine");
       },
       QStringLiteral("合成图像失败，无法读取“a.png”、“b.png”：不是图片，或图片已损坏"), nullptr},
      {"turn a picture replaced by text", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png"}, true, false);
         ToText(folder / "a.png");
         Command(L"rotate_left");
       },
       QStringLiteral("无法旋转“a.png”!：不是图片，或图片已损坏"), nullptr},
      {"print a picture replaced by text", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png"}, true, false);
         ToText(folder / "a.png");
         Command(L"print");
       },
       QStringLiteral("打印“a.png”失败!：不是图片，或图片已损坏"), nullptr},
      {"turn a picture removed outside", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png"}, true, false);
         fs::remove(folder / "a.png");
         Command(L"rotate_right");
       },
       QStringLiteral("无法旋转“a.png”!：文件已不存在"), nullptr},
      {"rename a picture removed outside", own / "save",
       [&](const fs::path& folder) {
         List(folder, {"a.png"}, true, false);
         fs::remove(folder / "a.png");
         Rename(QStringLiteral("c.png"));
       },
       QStringLiteral("文件未能重命名：“a.png”：文件已不存在"), nullptr},
      {"delete where the disk's Trash is a file", own / "save",
       [&](const fs::path&) {
         List(trashless.path(), {"a.png"}, true, false);
         Command(L"delete");
       },
       QStringLiteral("无法删除“a.png”：该磁盘上的回收站不是文件夹"),
       [&](const fs::path&) { EXPECT_TRUE(fs::exists(fs::path(trashless.path()) / "a.png")); }},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TqRemoveThumbnailAllItems(Strip(), TQ_THUMBNAIL_KEEP_FILE), TQ_OK);
    frame->Options().SetSavePath(c.save.wstring());
    frame->Options().SetNameStyle(scanner::kNameByCounter);
    const fs::path folder = own / ("pictures" + std::to_string(serial++));
    MessageAnswerer answer;
    c.act(folder);
    // A rename is told once the call that applied it has returned.
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !answer.Shown().isEmpty(); }));
    tqtest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(answer.Shown(), QStringList{c.told});
    if (c.after) c.after(folder);
  }
}


// An opener that ends as xdg-open does for a path that is not there (2) and
// opens nothing otherwise.
fs::path MissingPathOpener(const fs::path& path) {
  std::ofstream(path) << "#!/bin/sh\n[ -e \"$1\" ] || exit 2\nexit 0\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A name of 253 bytes: Chinese characters of three bytes each.
std::string LongName(const char* end) {
  std::string name;
  for (int i = 0; i < 82; ++i) name += "长";
  return name + end;
}

// Writes into `folder` until the disk takes nothing more.
void Fill(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), block.size())) {
  }
}

// The commands of the strip and printing, each meeting the conditions of a
// real disk and of files that change under the program: the file removed
// while the menu is open (the strip drops its tile before the command
// comes), a full disk, a read-only one, and a name of 250+ bytes. Every
// message names the file (or the folder, where the folder is what failed)
// and gives the system's reason in words. Left out, because the command
// writes nothing there or the system does it all the same:
//  - open, show in folder, properties on a full or read-only disk (they only
//    read; the desktop's programs answer for themselves);
//  - delete of a removed file (a file already gone is no failure);
//  - rename on a full disk (a rename takes no room on the disk);
//  - show in folder and properties of a removed file whose folder is still
//    there (the folder is shown): their row removes the folder.
struct CommandTable : CommandConditions {
  void SetUp() override {
    CommandConditions::SetUp();
    if (IsSkipped()) return;
    if (!fullOfPictures.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no tmpfs here";
    for (const fs::path& disk : {fs::path(fullOfPictures.path()), fs::path(readOnly.path())}) {
      fs::create_directories(disk / "pictures");
      fs::create_directories(disk / "Image");
      for (const std::string& name : {std::string("a.png"), std::string("b.png"), longName})
        Picture(disk / "pictures" / name);
    }
    Fill(fullOfPictures.path());
    if (!readOnly.MakeReadOnly()) GTEST_SKIP() << readOnly.error();
    if (!boundReadOnly.mounted()) GTEST_SKIP() << boundReadOnly.error();
    Picture(fs::path(boundReadOnly.path()) / "a.png");
    if (!boundReadOnly.MakeReadOnly()) GTEST_SKIP() << boundReadOnly.error();
    fs::create_directories(own);
    frame->Thumbs().SetShell(std::make_unique<scanner::FreedesktopShell>(
        QDBusConnection(QString()), MissingPathOpener(own / "opener").string()));
  }
  int32_t Tiles() {
    int32_t count = 0;
    TqGetThumbnailItemCount(Strip(), &count);
    return count;
  }
  // Lists `names` of `folder` (written where they are not there yet), the
  // last one current.
  void Show(const fs::path& folder, const std::vector<std::string>& names, bool select, bool tick) {
    fs::create_directories(folder);
    for (const std::string& name : names) {
      if (!fs::exists(folder / name)) Picture(folder / name);
      ASSERT_EQ(sdk.AddThumbnailItem(frame->Strip(), platform::Utf8ToWide((folder / name).string())), TQ_OK);
    }
    for (int32_t i = 0; i < Tiles(); ++i) {
      ASSERT_EQ(TqSetThumbnailItemState(Strip(), i, select ? 1 : 0), TQ_OK);
      ASSERT_EQ(TqSetThumbnailItemCheck(Strip(), i, tick ? 1 : 0), TQ_OK);
    }
  }

  tqtest::SmallDisk fullOfPictures{1 << 20};
  tqtest::SmallDisk readOnly{1 << 20};
  // A folder of the test's own disk bound read-only elsewhere.
  tqtest::BindMount boundReadOnly{(own / "bound").string()};
  const std::string longName = LongName("名.png");
};

// Answers every window of a command: the print dialog prints into `into`
// (its PDF file), the program's message box has its text and shown text
// kept (and its picture saved when `screenshot` is named), the composition
// runs; any other window is closed.
class CommandAnswerer {
 public:
  CommandAnswerer(fs::path into, std::string screenshot) : into_(std::move(into)), screenshot_(std::move(screenshot)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = dynamic_cast<scanner::MsgBox*>(modal)) {
        told_ << box->Msg();
        if (auto* label = box->Ui().Find<QLabel>("msg_info")) shown_ << label->text();
        if (!screenshot_.empty()) SaveScreenshot(*box, screenshot_);
        box->Close(0);
      } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
        auto* printers = print->findChild<QComboBox*>("printers");
        auto* fileName = print->findChild<QLineEdit*>("filename");
        if (!printers || !fileName || into_.empty()) return print->reject();
        printers->setCurrentIndex(printers->count() - 1);  // the PDF file, always last
        fileName->setText(QString::fromStdString(into_.string()));
        print->accept();
      } else if (modal && modal->objectName() != "TqScannerCompose") {
        modal->close();
      }
    });
    timer_.start(50);
  }
  const QStringList& Told() const { return told_; }
  const QStringList& Shown() const { return shown_; }

 private:
  QTimer timer_;
  fs::path into_;
  std::string screenshot_;
  QStringList told_;
  QStringList shown_;
};

TEST_F(CommandTable, EveryCommandNamesTheFileAndTheSystemsReasonInWords) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the windows of these commands start Qt's pooled threads, whose hand-overs are invisible to "
                  "ThreadSanitizer";
#endif
  const fs::path mine = own / "table";
  const fs::path onFull = fs::path(fullOfPictures.path()) / "pictures";
  const fs::path onReadOnly = fs::path(readOnly.path()) / "pictures";
  const QString longShown = QString::fromStdString(longName);
  const QString fullImages = QString::fromStdString(fullOfPictures.path() + "/Image");
  const QString readOnlyImages = QString::fromStdString(readOnly.path() + "/Image");
  const auto removed = [](const fs::path& path) { return [path] { fs::remove_all(path); }; };
  enum Pick { kCurrent, kSelected, kTicked };
  const struct {
    const char* name;
    const wchar_t* command;
    fs::path folder;                  // where the pictures are
    std::vector<std::string> names;   // listed, the last one current
    Pick pick;
    std::function<void()> meanwhile;  // while the menu is open
    QString told;
    std::string save = {};            // the save folder, when not the test's own
    fs::path printInto = {};          // the print dialog's PDF file
  } rows[] = {
      // The file removed while the menu is open.
      {"open, removed", L"open", mine / "r1", {"a.png"}, kCurrent, removed(mine / "r1" / "a.png"),
       QStringLiteral("无法打开“a.png”：文件不存在")},
      {"show in folder, folder removed", L"open_position", mine / "r2", {"a.png"}, kCurrent, removed(mine / "r2"),
       QStringLiteral("无法打开“a.png”所在的文件夹：文件不存在")},
      {"properties, folder removed", L"property", mine / "r3", {"a.png"}, kCurrent, removed(mine / "r3"),
       QStringLiteral("无法显示“a.png”的属性，也无法打开它所在的文件夹：文件不存在")},
      {"rename, removed", L"rename", mine / "r4", {"a.png"}, kCurrent, removed(mine / "r4" / "a.png"),
       QStringLiteral("文件未能重命名：“a.png”：文件已不存在")},
      {"turn, removed", L"rotate_left", mine / "r5", {"a.png"}, kCurrent, removed(mine / "r5" / "a.png"),
       QStringLiteral("无法旋转“a.png”!：文件已不存在")},
      {"combine two, one removed", L"combine", mine / "r6", {"a.png", "b.png"}, kSelected,
       removed(mine / "r6" / "b.png"), QStringLiteral("合成图像失败，无法读取“b.png”：文件已不存在")},
      {"compose PDF, one removed", L"pdf", mine / "r7", {"a.png", "b.png"}, kTicked, removed(mine / "r7" / "b.png"),
       QStringLiteral("“b.png”未合成到文档中：文件已不存在")},
      {"compose TIFF, all removed", L"tiff", mine / "r8", {"a.png"}, kTicked, removed(mine / "r8" / "a.png"),
       QStringLiteral("合成文档未能保存：勾选的图片都无法读取\n无法读取“a.png”：文件已不存在")},
      {"print, removed", L"print", mine / "r9", {"a.png"}, kCurrent, removed(mine / "r9" / "a.png"),
       QStringLiteral("打印“a.png”失败!：文件已不存在")},
      // A full disk.
      {"delete, full disk", L"delete", onFull, {"a.png"}, kSelected, nullptr,
       QStringLiteral("无法删除“a.png”：磁盘空间不足")},
      {"turn, full disk", L"rotate_right", onFull, {"a.png"}, kCurrent, nullptr,
       QStringLiteral("无法旋转“a.png”!：磁盘空间不足")},
      {"combine two, full disk", L"combine", mine / "f1", {"a.png", "b.png"}, kSelected, nullptr,
       QStringLiteral("合成图像未能保存到“%1”：磁盘空间不足").arg(fullImages), fullOfPictures.path()},
      {"compose PDF, full disk", L"pdf", mine / "f2", {"a.png", "b.png"}, kTicked, nullptr,
       QStringLiteral("合成文档未能保存到“%1”：磁盘空间不足").arg(fullImages), fullOfPictures.path()},
      {"compose TIFF, full disk", L"tiff", mine / "f3", {"a.png", "b.png"}, kTicked, nullptr,
       QStringLiteral("合成文档未能保存到“%1”：磁盘空间不足").arg(fullImages), fullOfPictures.path()},
      {"print into a PDF, full disk", L"print", mine / "f4", {"a.png"}, kCurrent, nullptr,
       QStringLiteral("打印“a.png”失败!：无法写入“%1/a.pdf”：磁盘空间不足").arg(QString::fromStdString(fullOfPictures.path())), {},
       fs::path(fullOfPictures.path()) / "a.pdf"},
      // A read-only disk (the tests run as root, whom a folder's mode does
      // not stop).
      {"delete, read-only", L"delete", onReadOnly, {"a.png"}, kSelected, nullptr,
       QStringLiteral("无法删除“a.png”：只读文件系统")},
      // A rename out of a bound folder fails with EXDEV; the reason is that
      // its own Trash cannot be made there.
      {"delete, read-only bind mount", L"delete", boundReadOnly.path(), {"a.png"}, kSelected, nullptr,
       QStringLiteral("无法删除“a.png”：只读文件系统")},
      {"turn, read-only", L"rotate_left", onReadOnly, {"a.png"}, kCurrent, nullptr,
       QStringLiteral("无法旋转“a.png”!：只读文件系统")},
      {"combine two, read-only", L"combine", mine / "o1", {"a.png", "b.png"}, kSelected, nullptr,
       QStringLiteral("合成图像未能保存到“%1”：只读文件系统").arg(readOnlyImages), readOnly.path()},
      {"compose PDF, read-only", L"pdf", mine / "o2", {"a.png", "b.png"}, kTicked, nullptr,
       QStringLiteral("合成文档未能保存到“%1”：只读文件系统").arg(readOnlyImages), readOnly.path()},
      {"compose TIFF, read-only save folder missing", L"tiff", mine / "o3", {"a.png"}, kTicked, nullptr,
       QStringLiteral("合成文档未能保存到“%1/new/Image”：只读文件系统").arg(QString::fromStdString(readOnly.path())),
       readOnly.path() + "/new"},
      {"print into a PDF, read-only", L"print", mine / "o4", {"a.png"}, kCurrent, nullptr,
       QStringLiteral("打印“a.png”失败!：无法写入“%1/a.pdf”：只读文件系统").arg(QString::fromStdString(readOnly.path())), {},
       fs::path(readOnly.path()) / "a.pdf"},
      // A name of 250+ bytes, with each command's failure.
      {"open, long name removed", L"open", mine / "l1", {longName}, kCurrent, removed(mine / "l1" / longName),
       QStringLiteral("无法打开“%1”：文件不存在").arg(longShown)},
      {"show in folder, long name, folder removed", L"open_position", mine / "l2", {longName}, kCurrent,
       removed(mine / "l2"), QStringLiteral("无法打开“%1”所在的文件夹：文件不存在").arg(longShown)},
      {"properties, long name, folder removed", L"property", mine / "l3", {longName}, kCurrent, removed(mine / "l3"),
       QStringLiteral("无法显示“%1”的属性，也无法打开它所在的文件夹：文件不存在").arg(longShown)},
      // The Trash's record of a file is named after it with ".trashinfo"
      // added, which a name this long leaves no room for.
      {"delete, long name", L"delete", mine / "l7", {longName}, kSelected, nullptr,
       QStringLiteral("无法删除“%1”：文件名或路径太长").arg(longShown)},
      {"delete, long name, read-only", L"delete", onReadOnly, {longName}, kSelected, nullptr,
       QStringLiteral("无法删除“%1”：只读文件系统").arg(longShown)},
      {"rename, long name, read-only", L"rename", onReadOnly, {longName}, kCurrent, nullptr,
       QStringLiteral("文件未能重命名：“%1”：只读文件系统").arg(longShown)},
      {"turn, long name, full disk", L"rotate_left", onFull, {longName}, kCurrent, nullptr,
       QStringLiteral("无法旋转“%1”!：磁盘空间不足").arg(longShown)},
      {"combine two, long name removed", L"combine", mine / "l4", {"a.png", longName}, kSelected,
       removed(mine / "l4" / longName), QStringLiteral("合成图像失败，无法读取“%1”：文件已不存在").arg(longShown)},
      {"compose PDF, long name removed", L"pdf", mine / "l5", {"a.png", longName}, kTicked,
       removed(mine / "l5" / longName), QStringLiteral("“%1”未合成到文档中：文件已不存在").arg(longShown)},
      {"print, long name removed", L"print", mine / "l6", {longName}, kCurrent, removed(mine / "l6" / longName),
       QStringLiteral("打印“%1”失败!：文件已不存在").arg(longShown)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(TqRemoveThumbnailAllItems(Strip(), TQ_THUMBNAIL_KEEP_FILE), TQ_OK);
    frame->Options().SetSavePath((row.save.empty() ? own / "save" : fs::path(row.save)).wstring());
    frame->Options().SetNameStyle(scanner::kNameByCounter);
    Show(row.folder, row.names, row.pick == kSelected, row.pick == kTicked);
    const bool longRow = std::string(row.name).find("long name") != std::string::npos;
    CommandAnswerer answer(row.printInto, longRow ? "long_name_message" : "");
    ThumbnailMenuItem items[TQ_THUMBNAIL_MENU_MAX] = {};
    frame->ThumbnailMenu(frame->Strip(), items, TQ_THUMBNAIL_MENU_MAX);
    if (row.meanwhile) {
      const int32_t before = Tiles();
      row.meanwhile();
      // The strip sees the file go and drops its tile while the menu waits.
      EXPECT_TRUE(tqtest::PumpUntil([&] { return Tiles() < before; }));
    }
    Command(row.command);
    if (std::wstring(row.command) == L"rename" && !row.meanwhile) {
      auto* box = frame->findChild<QLineEdit*>("ThumbnailRename");
      ASSERT_NE(box, nullptr);
      box->setText(QStringLiteral("c.png"));
      ASSERT_EQ(TqDisableThumbnailCurrentItemRename(Strip()), TQ_OK);
    }
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !answer.Told().isEmpty(); }));
    tqtest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(answer.Told().join("\n---\n").toStdString(), row.told.toStdString());
    EXPECT_FALSE(row.told.contains(QStringLiteral("错误码")));
    // What the box shows keeps the reason whole, whatever it elides of a
    // long name.
    const QString reason = row.told.section(QStringLiteral("："), -1);
    EXPECT_TRUE(answer.Shown().value(0).endsWith(reason)) << answer.Shown().value(0).toStdString();
  }
}

}  // namespace
}  // namespace scannertest
