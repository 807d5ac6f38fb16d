// The strip's commands on a real read-only or full disk, through the real
// strip and the program's message box: what could not be done is told with
// the system's reason, and the files and tiles stay as they were.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../AppTestSupport.h"
#include "app/FrameWnd.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// Names every entry below `folder` relative to it and sorts them, so a comparison before and after
// a command shows any file that appeared, vanished or was renamed, whatever order the directory
// gives.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Asks the strip for its count, then for each index's file name; if the count call fails, `count`
// stays 0 and the result is empty.
std::vector<std::wstring> Tiles(scanner::Sdk& sdk, scanner::Handle strip) {
  int32_t count = 0;
  sdk.GetThumbnailItemCount(strip, &count);
  std::vector<std::wstring> paths(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) sdk.GetThumbnailItemFileName(strip, i, &paths[static_cast<size_t>(i)]);
  return paths;
}

// Fixture with two small tmpfs disks (readOnly 1 MiB, full 128 KiB) and a folder on the ordinary
// test disk. The SDK and main window are made only once the disks are ready.
struct StripOnDisks : ::testing::Test {
  void SetUp() override {
    if (!readOnly.mounted() || !full.mounted()) GTEST_SKIP() << "no tmpfs here: " << readOnly.error();
    fs::create_directories(writable);
    for (const fs::path& folder : {fs::path(readOnly.path()), writable})
      for (const char* name : {"a.png", "b.png"}) {
        QImage picture(40, 20, QImage::Format_RGB888);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
      }
    // The pictures are written before the disk is made read-only, because afterwards they could
    // not be.
    if (!readOnly.MakeReadOnly()) GTEST_SKIP() << readOnly.error();
    // The full disk has its save folder; a filler takes every byte left.
    fs::create_directories(fs::path(full.path()) / "Image");
    // 256 KiB is twice the disk's 131072 bytes, so this write stops only when no space is left.
    std::ofstream(fs::path(full.path()) / "filler", std::ios::binary) << std::string(256 * 1024, 'x');
    WriteSettingsFile("[Camera]\nType=0\n");
    ASSERT_EQ(sdk.InitSdk(), TQ_OK);
    frame = std::make_unique<scanner::FrameWnd>(sdk);
    frame->show();
  }
  void TearDown() override {
    // A skipped or failed SetUp leaves `frame` null; returning then keeps DeinitSdk from running
    // without a frame or a matching InitSdk.
    if (!frame) return;
    frame->close();
    frame.reset();
    sdk.DeinitSdk();
  }
  TqThumbnail Strip() const { return static_cast<TqThumbnail>(frame->Strip()); }
  // Lists the two pictures of `folder`, b.png selected as asked, a.png
  // selected and current.
  void List(const fs::path& folder, bool selectB) {
    for (const char* name : {"b.png", "a.png"})
      ASSERT_EQ(sdk.AddThumbnailItem(frame->Strip(), (folder / name).wstring()), TQ_OK);
    // b.png was added first, so it is index 0; state 1 selects it and 0 leaves it unselected.
    ASSERT_EQ(TqSetThumbnailItemState(Strip(), 0, selectB ? 1 : 0), TQ_OK);
  }
  void Rename(const QString& name) {
    // Starts in-place renaming, types the new name into the edit box, then ends the editing, which
    // applies the name.
    frame->ThumbnailCommand(frame->Strip(), L"rename");
    auto* box = frame->findChild<QLineEdit*>("ThumbnailRename");
    ASSERT_NE(box, nullptr);
    box->setText(name);
    ASSERT_EQ(TqDisableThumbnailCurrentItemRename(Strip()), TQ_OK);
  }

  tqtest::SmallDisk readOnly{1 << 20};
  tqtest::SmallDisk full{128 * 1024};
  const fs::path writable = fs::path(tqtest::TestDir()) / "strip_on_disks";
  scanner::Sdk& sdk = scanner::RealSdk();
  std::unique_ptr<scanner::FrameWnd> frame;
};

TEST_F(StripOnDisks, EachCommandThatCannotWriteIsToldWithTheSystemsReasonAndChangesNothing) {
  // Each case gives the save folder, the folder whose two pictures are listed, whether b.png is
  // selected as well, the action, and the exact message expected. The 300-character rename lists
  // pictures from the writable folder, so the length is the only reason the rename fails.
  const struct {
    const char* name;
    std::string savePath;
    fs::path pictures;
    bool selectB;
    std::function<void()> act;
    QString told;
  } cases[] = {
      {"combine onto a read-only disk", readOnly.path(), readOnly.path(), true,
       [&] { frame->ThumbnailCommand(frame->Strip(), L"combine"); },
       QStringLiteral("合成图像未能保存到“%1/Image”：只读文件系统").arg(QString::fromStdString(readOnly.path()))},
      {"combine onto a full disk", full.path(), readOnly.path(), true, [&] { frame->ThumbnailCommand(frame->Strip(), L"combine"); },
       QStringLiteral("合成图像未能保存到“%1/Image”：磁盘空间不足").arg(QString::fromStdString(full.path()))},
      {"delete from a read-only disk", readOnly.path(), readOnly.path(), false,
       [&] {
         auto* window = frame->findChild<QAbstractScrollArea*>("ThumbnailWnd");
         QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
         QApplication::sendEvent(window, &del);
       },
       QStringLiteral("无法删除“a.png”：只读文件系统")},
      {"delete two from a read-only disk", readOnly.path(), readOnly.path(), true,
       [&] { frame->ThumbnailCommand(frame->Strip(), L"delete"); },
       QStringLiteral("无法删除“b.png”、“a.png”：只读文件系统")},
      {"rename on a read-only disk", readOnly.path(), readOnly.path(), false, [&] { Rename(QStringLiteral("c.png")); },
       QStringLiteral("文件未能重命名：“a.png”：只读文件系统")},
      {"rename to 300 characters", readOnly.path(), writable, false, [&] { Rename(QString(300, QChar('n')) + ".png"); },
       QStringLiteral("文件未能重命名：“a.png”：文件名或路径太长")},
      {"turn on a read-only disk", readOnly.path(), readOnly.path(), false,
       [&] { frame->ThumbnailCommand(frame->Strip(), L"rotate_left"); },
       QStringLiteral("无法旋转“a.png”!：只读文件系统")},
  };
  // The listings are taken once, before any case, so a change left by one case also fails every
  // later case.
  const std::vector<std::string> readOnlyFiles = Listing(readOnly.path());
  const std::vector<std::string> fullFiles = Listing(full.path());
  const std::vector<std::string> writableFiles = Listing(writable);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (!Tiles(sdk, frame->Strip()).empty()) sdk.RemoveThumbnailItem(frame->Strip(), 0, TQ_THUMBNAIL_KEEP_FILE);
    frame->Options().SetSavePath(fs::path(c.savePath).wstring());
    List(c.pictures, c.selectB);
    const std::vector<std::wstring> tiles = Tiles(sdk, frame->Strip());
    // The answerer is made before the action so that it is already waiting when the message box
    // opens.
    const ModalAnswerer answer(std::chrono::milliseconds(100), "strip_disk_failure");
    c.act();
    // A rename is told once the call that applied it has returned.
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !answer.Shown().isEmpty(); }));
    EXPECT_EQ(answer.Shown(), c.told);
    // Tiles are compared path by path, so a renamed, dropped or added tile fails here even if the
    // files are untouched.
    EXPECT_EQ(Tiles(sdk, frame->Strip()), tiles);
    EXPECT_EQ(Listing(readOnly.path()), readOnlyFiles);
    EXPECT_EQ(Listing(full.path()), fullFiles);
    EXPECT_EQ(Listing(writable), writableFiles);
  }
}

}  // namespace
}  // namespace scannertest
