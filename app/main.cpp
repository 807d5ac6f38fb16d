// TqScanner: the document camera's desktop program.
#include <QApplication>
#include <QLocale>

#include "app/Scanner.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("TqScanner");
  QApplication::setDesktopFileName("TqScanner");
  QApplication::setQuitOnLastWindowClosed(false);
  scanner::InstallQtTranslations(QLocale());
  return scanner::RunScanner(scanner::RealSdk());
}
