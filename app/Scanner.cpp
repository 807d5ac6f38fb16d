#include "app/Scanner.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/FrameWnd.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"

namespace scanner {

int RunScanner(Sdk& sdk) {
  SingleInstance instance(kInstanceName);
  if (!instance.Acquire()) {
    // Another start is running: bring it forward and leave without the SDK.
    if (!instance.AskRunningToActivate()) qWarning("TqScanner runs already but did not answer");
    return 0;
  }
  sdk.InitSdk();
  if (!QFile::exists(":/skin/frame_wnd.ui")) qWarning("TqScanner: the skin is missing; windows will be bare");
  if (sdk.IsSdkInitialised()) {
    auto frame = std::make_unique<FrameWnd>(sdk);
    frame->SetOnDestroyed([] { QCoreApplication::exit(0); });
    instance.Listen([window = frame.get()] { window->BringToFront(); });
    // Asked to end from outside: close as the close button does.
    QuitSignals quitSignals([window = frame.get()] { window->close(); });
    frame->show();
    QApplication::exec();
    frame.reset();
  }
  sdk.DeinitSdk();
  return 0;
}

void UseProgramLocale() {
  // The file dialog dates and sizes its entries by the system locale, which
  // Qt reads from the environment once, when the first locale is made, and
  // keeps: no QLocale may be made before it reads Chinese here. The
  // environment is put back before the QApplication sets the C library's
  // locale from it.
  const char* given = std::getenv("LC_ALL");
  const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  QLocale::system();
  if (saved) setenv("LC_ALL", saved->c_str(), 1);
  else unsetenv("LC_ALL");
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

QTranslator* InstallQtTranslations(const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" gathers the translations of every Qt module; where a distribution
  // ships the modules' own files only, qtbase holds the dialogs.
  for (const char* name : {"qt", "qtbase"}) {
    if (translator->load(locale, QString::fromLatin1(name), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
      return translator;
  }
  delete translator;
  return nullptr;
}

QTranslator* InstallProgramTranslations() {
  return InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

}  // namespace scanner
