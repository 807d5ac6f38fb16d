// The message box and the about box, and screenshots of the program's
// windows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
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

// A message the box cannot show on one line of 400 pixels: it wraps (a
// list of names breaks between the names), grows, stays on the screen, and
// shows its reason whole; a name wider than the box loses its middle.
TEST(MsgBox, LongMessagesAreShownWholeWithTheMiddleOfLongNamesElided) {
  const QString longName = QString(200, QChar('n')).replace(0, 12, "IMG_20240101") + ".jpg";  // 204 characters
  ASSERT_EQ(longName.size(), 204);
  QString manyNames;
  for (int i = 0; i < 2000; ++i) manyNames += QStringLiteral("“IMG_%1.jpg”、").arg(i, 6, 10, QChar('0'));
  manyNames.chop(1);
  const QString wordy = QStringLiteral(
      "the file system reported a condition the program has no words of its own for, so the system's own "
      "long text stands here in full, every word of it, however many lines it takes: the user reads why the "
      "file stayed where it was, which the first words alone would not say, and the last words matter as "
      "much as the first ones, because the part that names what to do about it often comes at the end");
  const struct {
    const char* name;
    QString text;
    QString reason;  // shown whole, at the end
    QString nameStart, nameEnd;  // a name shown with its middle elided: its ends
  } cases[] = {
      {"three names",
       QStringLiteral("无法删除“IMG_20240101_000001.jpg”、“IMG_20240101_000002.jpg”、“IMG_20240101_000003.jpg”："
                      "只读文件系统"),
       QStringLiteral("只读文件系统"), {}, {}},
      {"a name of 204 characters", QStringLiteral("无法旋转“%1”!：只读文件系统").arg(longName),
       QStringLiteral("只读文件系统"), longName.left(16), longName.right(12)},
      {"a reason in many words", QStringLiteral("无法删除“a.png”：") + wordy, wordy, {}, {}},
      {"two thousand names", QStringLiteral("无法删除%1：只读文件系统").arg(manyNames),
       QStringLiteral("”：只读文件系统"), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MsgBox box(nullptr);
    box.SetMsg(c.text);
    box.show();
    tqtest::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(box.Msg(), c.text);
    const QLabel* label = box.Ui().Find<QLabel>("msg_info");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    QString shown = label->text();
    shown.remove(QChar(0x200B));  // places a line may break
    EXPECT_TRUE(shown.endsWith(c.reason)) << shown.right(80).toStdString();
    if (!c.nameStart.isEmpty()) {
      // “IMG_20240101nnn…nnn.jpg”: the start and the extension kept.
      const qsizetype open = shown.indexOf(QStringLiteral("“") + c.nameStart.left(12));
      const qsizetype close = shown.indexOf(c.nameEnd.right(6) + QStringLiteral("”"));
      ASSERT_GE(open, 0) << shown.toStdString();
      ASSERT_GT(close, open) << shown.toStdString();
      EXPECT_TRUE(shown.mid(open, close - open).contains(QStringLiteral("…"))) << shown.toStdString();
      EXPECT_FALSE(shown.contains(longName));
    }
    // What the text needs, wrapped at the label's width, fits the label.
    const QRect inside = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                        -label->margin());
    const QRect needs = label->fontMetrics().boundingRect(QRect(0, 0, inside.width(), 1 << 20),
                                                          Qt::TextWordWrap, label->text());
    EXPECT_LE(needs.width(), inside.width());
    EXPECT_LE(needs.height(), inside.height());
    EXPECT_GE(box.width(), 400);
    EXPECT_GE(box.height(), 250);
    ASSERT_NE(box.screen(), nullptr);
    EXPECT_TRUE(box.screen()->availableGeometry().contains(box.frameGeometry()))
        << box.frameGeometry().width() << "x" << box.frameGeometry().height();
    if (!c.nameStart.isEmpty()) SaveScreenshot(box, "long-message");
    if (c.text.size() > 10000) SaveScreenshot(box, "long-message-list");
    box.close();
  }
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
