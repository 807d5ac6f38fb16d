// The strip's menu and commands end to end on the real SDK: the real strip
// asks the main window for its menu, hands back the chosen command, reports
// ticks, activation and the Delete key; the files are really turned,
// combined and moved to the Trash.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <filesystem>

#include "../AppTestSupport.h"
#include "app/FrameWnd.h"
#include "app/thumbs/ThumbCommands.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

struct LiveStrip {
  explicit LiveStrip(scanner::FrameWnd& frame) {
    auto* window = frame.findChild<QAbstractScrollArea*>("ThumbnailWnd");
    client = window ? window->viewport() : nullptr;
  }
  // Right-clicks at `at` (client pixels) as X11 delivers it (press, menu,
  // release) and gives the menu that opened.
  QMenu* MenuAt(QPoint at) {
    const auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, client->mapToGlobal(at), Qt::RightButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(client, &event);
    };
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, client->mapToGlobal(at));
    QApplication::sendEvent(client, &event);
    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    // Menus closed before wait to be deleted; the open one is shown.
    for (QMenu* menu : client->parentWidget()->findChildren<QMenu*>("ThumbnailMenu"))
      if (menu->isVisible()) return menu;
    return nullptr;
  }
  void DoubleClick(QPoint at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, client->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(client, &event);
    }
  }
  QWidget* client = nullptr;
};

QStringList Texts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
  return texts;
}

void Choose(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) {
      menu->close();
      action->trigger();
      return;
    }
  ADD_FAILURE() << "no menu entry " << text.toStdString();
}

TEST(LiveThumbs, MenuCommandsTicksActivationAndDeleteWorkOnTheRealStrip) {
  WriteSettingsFile("[Camera]\nType=0\n");
  scanner::Sdk& sdk = scanner::RealSdk();
  ASSERT_EQ(sdk.InitSdk(), TQ_OK);
  {
    scanner::FrameWnd frame(sdk);
    frame.resize(1100, 800);
    frame.show();
    const fs::path save = fs::path(tqtest::TestDir()) / "live-thumbs";
    fs::create_directories(save);
    frame.Options().SetSavePath(save.wstring());
    frame.Options().SetCaptureFormat(2);
    frame.Options().SetImageCombineStyle(0);
    frame.Options().SetImageCombineAlign(0);
    frame.Options().SetImageCombineGaps(10);
    std::vector<QString> messages;
    frame.Thumbs().SetMessageSink([&](const QString& text) { messages.push_back(text); });
    LiveStrip strip(frame);
    ASSERT_NE(strip.client, nullptr);

    const fs::path a = save / "a.png", b = save / "b.png";
    QImage red(100, 50, QImage::Format_RGB888), blue(80, 100, QImage::Format_RGB888);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(QString::fromStdString(a.string())));
    ASSERT_TRUE(blue.save(QString::fromStdString(b.string())));
    ASSERT_EQ(sdk.AddThumbnailItem(frame.Strip(), a.wstring()), TQ_OK);
    ASSERT_EQ(sdk.AddThumbnailItem(frame.Strip(), b.wstring()), TQ_OK);

    // Ticking everything on the strip selects "select all" by itself.
    ASSERT_EQ(sdk.SetThumbnailAllItemsCheck(frame.Strip(), true), TQ_OK);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return frame.Ui().IsSelected("select_all"); }));

    // The menu over the first tile: a picture, every ticked item a picture.
    const QPoint first(strip.client->width() / 2, 40);
    QMenu* menu = strip.MenuAt(first);
    ASSERT_NE(menu, nullptr);
    int32_t current = -1;
    ASSERT_EQ(sdk.GetThumbnailCurrentItem(frame.Strip(), &current), TQ_OK);
    ASSERT_EQ(current, 0);
    EXPECT_EQ(Texts(menu), (QStringList{"全选", "-", "打开", "打开所在位置", "-", "左转", "右转", "打印", "-",
                                        "合成PDF", "合成TIFF", "-", "删除", "重命名", "-", "属性"}));
#if !defined(__SANITIZE_THREAD__)
    SaveScreenshot(*menu, "thumbnail_menu");
#endif
    Choose(menu, "右转");
    EXPECT_EQ(QImage(QString::fromStdString(a.string())).size(), QSize(50, 100));

    // Everything selected: two pictures can be combined.
    Choose(strip.MenuAt(first), "全选");
    menu = strip.MenuAt(first);
    ASSERT_TRUE(Texts(menu).contains("合成图像"));
    Choose(menu, "合成图像");
    int32_t count = 0;
    sdk.GetThumbnailItemCount(frame.Strip(), &count);
    ASSERT_EQ(count, 3);
    std::wstring combined;
    ASSERT_EQ(sdk.GetThumbnailItemFileName(frame.Strip(), 2, &combined), TQ_OK);
    EXPECT_EQ(QImage(QString::fromStdWString(combined)).size(), QSize(50 + 10 + 80, 100));

    // Activating a picture with no camera shows it in the viewer.
    EXPECT_NE(sdk.GetImageOfViewer(frame.Viewer()), TQ_OK);
    strip.DoubleClick(first);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return sdk.GetImageOfViewer(frame.Viewer()) == TQ_OK; }));

    // The Delete key moves the selected file (the combined one, selected
    // when it was added) to the Trash.
    ASSERT_EQ(sdk.AddThumbnailItem(frame.Strip(), combined), TQ_OK);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(strip.client->parentWidget(), &del);
    sdk.GetThumbnailItemCount(frame.Strip(), &count);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(fs::exists(fs::path(combined)));
    EXPECT_TRUE(fs::exists(fs::path(platform::HomeTrashFolder()) / "files" / fs::path(combined).filename()));
    EXPECT_TRUE(messages.empty());
    frame.close();
  }
  sdk.DeinitSdk();
}

}  // namespace
}  // namespace scannertest
