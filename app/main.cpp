// TqScanner: the document camera's desktop program.
#include <QApplication>

#include "app/Scanner.h"

int main(int argc, char** argv) {
  scanner::UseProgramLocale();
  QApplication app(argc, argv);
  QApplication::setApplicationName("TqScanner");
  QApplication::setDesktopFileName("TqScanner");
  // Closing the last window does not end the event loop by itself; RunScanner's return value
  // becomes the process exit code.
  QApplication::setQuitOnLastWindowClosed(false);
  scanner::InstallProgramTranslations();
  return scanner::RunScanner(scanner::RealSdk());
}
