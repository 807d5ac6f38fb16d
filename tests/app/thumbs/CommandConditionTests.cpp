// The strip's commands meeting what the disk and the files really do, on
// the real SDK, strip and message box: a full disk under a composition, a
// picture replaced by text, a disk whose Trash cannot be made, a file removed
// behind the program's back. Each command tells what failed and why, naming
// the thing at fault (the file, the Trash, the save folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../AppTestSupport.h"
#include "../compose/ComposeSdk.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/capture/FileNaming.h"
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
       QStringLiteral("合成文档未能保存：磁盘空间不足"),
       [&](const fs::path&) { EXPECT_TRUE(fs::is_empty(fullImages)); }},
      {"compose TIFF onto a full disk", full.path(),
       [&](const fs::path& folder) {
         List(folder, {"a.png", "b.png", "c.png"}, false, true);
         Command(L"tiff");
       },
       QStringLiteral("合成文档未能保存：磁盘空间不足"),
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
       QStringLiteral("文件未能重命名：文件已不存在"), nullptr},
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

}  // namespace
}  // namespace scannertest
