// Pages of a capture that could not be saved are told to the user once per
// capture, with the page and the system's reason, and the other pages are
// still saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "platform/Spawn.h"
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

// A save folder that cannot be made because a file stands where a folder
// belongs is told with the file's path, the save folder's own entry or one
// higher up; `mkdir -p` fails on the same path, and works where the capture
// does.
TEST_F(SaveFailureFixture, FolderThatCannotTakeFilesIsToldNamingTheFileInTheWay) {
  const fs::path blocker = Folder("x") / "a_file";
  std::ofstream(blocker) << "in the way";
  const fs::path withImageFile = Folder("image_is_a_file");
  std::ofstream(withImageFile / "Image") << "in the way";
  const struct {
    const char* name;
    fs::path save;
    QString told;  // empty: saved
  } rows[] = {
      {"a folder", Folder("plain"), {}},
      {"its Image entry a file", withImageFile,
       QStringLiteral("第1页图片未能保存：保存路径“%1/Image”不是文件夹").arg(QString::fromStdString(withImageFile.string()))},
      {"under a file", blocker / "save",
       QStringLiteral("第1页图片未能保存：保存路径中的“%1”不是文件夹").arg(QString::fromStdString(blocker.string()))},
  };
  sdk.captureCount = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    messages.clear();
    frame.Options().SetSavePath(row.save.wstring());
    Click("capture");
    EXPECT_EQ(messages, row.told.isEmpty() ? std::vector<QString>{} : std::vector<QString>{row.told});
    const platform::ProgramResult mkdir = platform::RunProgram({"mkdir", "-p", (row.save / "Image").string()}, 0, 30000);
    EXPECT_EQ(mkdir.exitCode == 0, row.told.isEmpty());
  }
  EXPECT_EQ(sdk.Only({"AddThumbnailItem"}).size(), 1u);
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

// Every reason the file, print and network commands meet has words of the
// program's language, never the system's English text; any other error
// number is told as a system error with its number. Every errno the system
// has is asked, the ones the commands meet by name first.
TEST(SystemReason, EveryErrorIsWordedInTheProgramsLanguage) {
  const auto chinese = [](const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
  };
  const int met[] = {
      EXDEV, EROFS, ENOSPC, EDQUOT, EACCES, EPERM, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, ELOOP, EMFILE,
      ENFILE, ENOMEM, EIO, EBUSY, ETXTBSY, EFBIG, EEXIST, ENOTEMPTY, EINVAL, EAGAIN, EINTR, ENXIO, EPIPE,
      ENODEV, ESTALE, EOVERFLOW, ETIMEDOUT, ECONNREFUSED, EOPNOTSUPP, ENOLCK, ECONNRESET, EHOSTUNREACH};
  for (const int error : met) {
    for (const auto place : {scanner::FailedPlace::kSaveFolder, scanner::FailedPlace::kFile,
                             scanner::FailedPlace::kTrash, scanner::FailedPlace::kFolder}) {
      const QString reason = scanner::SystemReason(error, TQ_E_IO, place);
      SCOPED_TRACE(std::to_string(error) + " " + reason.toStdString());
      EXPECT_TRUE(chinese(reason));
      EXPECT_FALSE(reason.contains(QStringLiteral("errno")));  // words of its own
      EXPECT_EQ(scanner::WithSystemReason(QStringLiteral("无法删除“a.png”"), error, place),
                QStringLiteral("无法删除“a.png”：") + reason);
    }
  }
  for (int error = 1; error < 4096; ++error) {
    const QString reason = scanner::SystemReason(error, TQ_E_IO);
    SCOPED_TRACE(std::to_string(error) + " " + reason.toStdString());
    EXPECT_TRUE(chinese(reason));
    EXPECT_FALSE(reason.contains(QString::fromLocal8Bit(std::strerror(error))));
  }
  EXPECT_EQ(scanner::SystemReason(EHWPOISON, TQ_E_IO), QStringLiteral("系统错误 (errno %1)").arg(EHWPOISON));
  EXPECT_EQ(scanner::SystemReason(0, TQ_E_IO), QStringLiteral("错误码15"));
}

// The message box shows the whole reason with the path it names; a folder
// name wider than the box loses its middle, never the reason.
TEST(SaveFailureMessage, ShownInTheProgramsMessageBoxWithTheMiddleOfALongPathElided) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  const fs::path save = fs::path(tqtest::TestDir()) / "save_failures" / (std::string(200, 'n') + "_end");
  fs::create_directories(save);
  std::ofstream(save / "Image") << "in the way";
  frame.Options().SetSavePath(save.wstring());
  sdk.captureCount = 2;
  QString told, shown;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = dynamic_cast<scanner::MsgBox*>(QApplication::activeModalWidget())) {
      told = box->Msg();
      shown = box->Ui().Find<QLabel>("msg_info")->text().remove(QChar(0x200B));
      SaveScreenshot(*box, "save_failure_message");
      box->Close(0);
    }
  });
  answer.start(200);
  frame.Notify({"click", "capture", nullptr, 0, {}});
  EXPECT_EQ(told, QStringLiteral("第1、2页图片未能保存：保存路径“%1/Image”不是文件夹")
                      .arg(QString::fromStdString(save.string())));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("第1、2页图片未能保存：保存路径“"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("_end/Image”不是文件夹"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
  frame.close();
}

}  // namespace
}  // namespace scannertest
