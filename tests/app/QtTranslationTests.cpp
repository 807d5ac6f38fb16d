// Qt's own windows (the folder picker, the print and file dialogs, their
// standard buttons) in the user's language: the program loads Qt's
// translations for the locale, as Qt programs do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"
#include "app/settingsdlg/SettingDialog.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

// The user's locale for the life of the object, as LANG=zh_CN.UTF-8 sets
// it at start; Qt's translations and the locale go back after it.
class ChineseUser {
 public:
  ChineseUser() : before_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    translator_ = scanner::InstallQtTranslations(QLocale());
  }
  ~ChineseUser() {
    if (translator_) {
      QCoreApplication::removeTranslator(translator_);
      delete translator_;
    }
    QLocale::setDefault(before_);
  }
  const QTranslator* Translator() const { return translator_; }

 private:
  QLocale before_;
  QTranslator* translator_ = nullptr;
};

TEST(QtTranslations, QtsOwnFolderPickerSpeaksTheUsersLanguage) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "Qt's file dialog gathers file details on a thread of its own, whose hand-overs are invisible "
                  "to ThreadSanitizer";
#endif
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(QFile::exists(folder + "/qtbase_zh_CN.qm")) << "Qt's translations are not installed in "
                                                          << folder.toStdString();
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  {
    const ChineseUser user;
    ASSERT_NE(user.Translator(), nullptr);
    EXPECT_EQ(user.Translator()->language(), "zh_CN");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));

    // The settings dialog's folder picker, as the user opens it.
    scanner::SettingDialog settings(&frame, frame.Options(), {});
    QStringList buttons;
    QString title;
    bool seen = false;
    QTimer::singleShot(300, &settings, [&] {
      auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!picker) return;
      seen = true;
      title = picker->windowTitle();
      for (QAbstractButton* button : picker->findChild<QDialogButtonBox*>()->buttons()) buttons << button->text();
      SaveScreenshot(*picker, "folder-picker-zh");
      picker->reject();
    });
    // The timer answers the picker; should none come, nothing waits.
    QTimer::singleShot(10000, &settings, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    settings.Notify({"click", "set_save_path"});
    ASSERT_TRUE(seen);
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(' ').toStdString();
    EXPECT_EQ(title, QStringLiteral("查找目录")) << title.toStdString();
  }
  // Gone with the user: English again for the tests after this one.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  frame.close();
}

}  // namespace
}  // namespace scannertest
