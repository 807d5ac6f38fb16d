// Pages of a capture that could not be saved are told to the user once per
// capture, with the page and the system's reason, and the other pages are
// still saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/SystemReason.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// A disk with room for `room` more pictures; a save beyond it fails as a
// full disk does.
struct FillingDiskSdk : RecordingSdk {
  int room = 1000;
  TqResult SaveImage(TqImage image, const std::wstring& path, int32_t quality) override {
    if (room-- > 0) return RecordingSdk::SaveImage(image, path, quality);
    calls.push_back("SaveImage");
    errno = ENOSPC;
    return TQ_E_IO;
  }
};

struct SaveFailureFixture : ::testing::Test {
  SaveFailureFixture() : frame(sdk) {
    frame.Tools()->Capture().SetMessageSink([this](const QString& text) { messages.push_back(text); });
    frame.Options().SetNameStyle(1);
  }
  ~SaveFailureFixture() override { frame.close(); }
  fs::path Folder(const std::string& name) const {
    const fs::path folder = fs::path(tqtest::TestDir()) / "save_failures" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() / name;
    fs::create_directories(folder);
    return folder;
  }
  std::vector<std::string> Saved(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Click(const char* name) { frame.Notify({"click", name, nullptr, 0, {}}); }

  FillingDiskSdk sdk;
  scanner::FrameWnd frame;
  std::vector<QString> messages;
};

TEST_F(SaveFailureFixture, FullDiskTellsWhichPagesWereLostOnceAndKeepsThoseThatFit) {
  const fs::path save = Folder("save");
  frame.Options().SetSavePath(save.wstring());
  sdk.captureCount = 3;
  sdk.room = 1;
  Click("capture");
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("第2、3页图片未能保存：磁盘空间不足")});
  // The page that fit is kept and listed; the lost ones leave no empty file.
  EXPECT_EQ(Saved(save / "Image"), std::vector<std::string>{"000001.jpg"});
  EXPECT_EQ(sdk.Only({"AddThumbnailItem"}).size(), 1u);

  // Automatic and timed captures are told as well; a capture that saves
  // everything says nothing.
  messages.clear();
  sdk.room = 3;
  sdk.captureCount = 3;
  frame.Tools()->Capture().Capture(false);
  EXPECT_TRUE(messages.empty());
  frame.Tools()->Capture().Capture(false);
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("第1、2、3页图片未能保存：磁盘空间不足")});
}

TEST_F(SaveFailureFixture, FolderThatCannotTakeFilesIsToldWithTheSystemsReason) {
  // A save path under a regular file cannot be written, not even by root.
  const fs::path blocker = Folder("x") / "a_file";
  std::ofstream(blocker) << "in the way";
  frame.Options().SetSavePath((blocker / "save").wstring());
  sdk.captureCount = 1;
  Click("capture");
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("第1页图片未能保存：保存路径不是文件夹")});
  EXPECT_TRUE(sdk.Only({"SaveImage", "AddThumbnailItem"}).empty());
}

// A save folder that cannot be made is told with the reason mkdir gave
// (the read-only disk), not with the missing folder that follows from it.
TEST_F(SaveFailureFixture, SaveFolderThatCannotBeMadeOnAReadOnlyDiskIsToldAsSuch) {
  tqtest::SmallDisk disk(64 * 1024);
  if (!disk.MakeReadOnly()) GTEST_SKIP() << "no read-only tmpfs here: " << disk.error();
  frame.Options().SetSavePath((fs::path(disk.path()) / "save").wstring());
  sdk.captureCount = 2;
  Click("capture");
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("第1、2页图片未能保存：只读文件系统")});
  EXPECT_TRUE(sdk.Only({"SaveImage", "AddThumbnailItem"}).empty());
}

// The common reasons a file cannot be made or written have words of the
// program's language, not the system's English text; the rest keep the
// system's text.
TEST(SystemReason, CommonErrorsAreWordedInTheProgramsLanguage) {
  for (const int error : {ENAMETOOLONG, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EFBIG, ENOENT, ENOTDIR, EISDIR, EMFILE,
                          ENFILE, EIO}) {
    const QString reason = scanner::SystemReason(error, TQ_E_IO);
    SCOPED_TRACE(reason.toStdString());
    EXPECT_NE(reason, QString::fromLocal8Bit(std::strerror(error)));
    EXPECT_TRUE(std::any_of(reason.begin(), reason.end(), [](QChar c) { return c.unicode() > 0x7f; }));
  }
  EXPECT_EQ(scanner::SystemReason(ELOOP, TQ_E_IO), QString::fromLocal8Bit(std::strerror(ELOOP)));
  EXPECT_EQ(scanner::SystemReason(0, TQ_E_IO), QStringLiteral("错误码15"));
}

TEST(SaveFailureMessage, ShownInTheProgramsMessageBox) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  const fs::path blocker = fs::path(tqtest::TestDir()) / "save_failures" / "message_box_file";
  fs::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "in the way";
  frame.Options().SetSavePath((blocker / "save").wstring());
  sdk.captureCount = 2;
  const ModalAnswerer answer(std::chrono::milliseconds(200), "save_failure_message");
  frame.Notify({"click", "capture", nullptr, 0, {}});
  EXPECT_EQ(answer.Shown(), QStringLiteral("第1、2页图片未能保存：保存路径不是文件夹"));
  frame.close();
}

}  // namespace
}  // namespace scannertest
