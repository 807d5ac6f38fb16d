// The message box and the about box, and screenshots of the program's
// windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/About.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using scanner::About;
using scanner::MsgBox;

QString ShownMessage(MsgBox& box) { return box.Ui().Find<QLabel>("msg_info")->text(); }

TEST(MsgBox, TextSetBeforeOpeningShowsAndATextSetWhileOpenReplacesIt) {
  MsgBox box(nullptr);
  box.SetMsg(QStringLiteral("你还未打开摄像头!"));
  int result = -1;
  QTimer::singleShot(0, &box, [&] {
    EXPECT_EQ(ShownMessage(box), QStringLiteral("你还未打开摄像头!"));
    box.SetMsg(QStringLiteral("未找到麦克风!"));
    EXPECT_EQ(ShownMessage(box), QStringLiteral("未找到麦克风!"));
    SaveScreenshot(box, "msg_box");
    box.Ui().Find<QAbstractButton>("okbtn")->click();
  });
  result = box.ShowModal();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(box.objectName(), "TqScannerMsgBox");
  EXPECT_EQ(box.size(), QSize(400, 250));
}

TEST(MsgBox, CloseButtonClosesWithZeroAndTheTitleBandDrags) {
  MsgBox box(nullptr);
  QTimer::singleShot(0, &box, [&] {
    QWidget* title = box.Ui().Find("title");
    EXPECT_EQ(box.Ui().HitTestAt(title->mapTo(&box, QPoint(2, 2))), scanner::kHitCaption);
    QWidget* close = box.Ui().Find("closebtn");
    EXPECT_EQ(box.Ui().HitTestAt(close->mapTo(&box, close->rect().center())), scanner::kHitClient);
    box.Ui().Find<QAbstractButton>("closebtn")->click();
  });
  EXPECT_EQ(box.ShowModal(), 0);
}

TEST(About, WebsiteLinkOpensTheAddressAndTheBoxStaysOpen) {
  QStringList opened;
  About about(nullptr, [&](const QString& address) {
    opened << address;
    return true;
  });
  bool stillOpen = false;
  // The steps go with the box: if it never ran its loop, they do not run
  // later in another test's loop on a box that is gone.
  QTimer::singleShot(0, &about, [&] {
    SaveScreenshot(about, "about_box");
    about.Ui().Find<QAbstractButton>("website")->click();
    stillOpen = about.isVisible();
    about.Ui().Find<QAbstractButton>("closebtn")->click();
  });
  EXPECT_EQ(about.ShowModal(), 0);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].startsWith("https://"));
  EXPECT_EQ(about.size(), QSize(500, 280));
}

TEST(About, OnlyWebAddressesAreHandedToTheDesktop) {
  for (const char* refused : {"", "file:///etc/passwd", "javascript:alert(1)", "--help", "ftp://host/x"})
    EXPECT_FALSE(scanner::OpenWebAddress(refused)) << refused;
}

TEST(Screenshots, MainWindow) {
  RecordingSdk sdk;
  sdk.cameraRoles = {1, 2};
  scanner::FrameWnd frame(sdk);
  frame.show();
  tqtest::PumpFor(std::chrono::milliseconds(50));
  const std::string path = SaveScreenshot(frame, "main_window");
  EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
  frame.close();
}

}  // namespace
}  // namespace scannertest
