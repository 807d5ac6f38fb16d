#pragma once
// The program's run from start to end: one instance per user, the SDK
// started, the main window and its event loop, and everything undone in the
// reverse order. Returns the process's exit code (always 0).
#include "app/sdk/Sdk.h"

class QLocale;
class QTranslator;

namespace scanner {

// The name shared by every start of the program (its lock and its socket).
inline constexpr wchar_t kInstanceName[] = L"{FF887E70-2E1F-4C9A-9722-C499595D454D}";

// Needs the QApplication; `sdk` is what the program calls.
int RunScanner(Sdk& sdk);

// The program's locale, Chinese, whatever the system's: the dates, sizes
// and file types Qt's own dialogs show (the file dialog's list) are written
// as the program's texts are. Call before the QApplication is made: Qt
// reads the system's locale from the environment once, at its first use.
// The C library's locale (numbers read and written by C code, the settings
// file) and the environment of programs started later stay the user's.
void UseProgramLocale();

// Qt's own texts (the file, folder and print dialogs, standard buttons) in
// the language of `locale`, from Qt's translations of the system: installed
// into the application, which owns what is returned. Null when Qt has no
// translation for that language (English stays).
QTranslator* InstallQtTranslations(const QLocale& locale);

// Qt's own texts in the program's language, Chinese, whatever the system's
// locale: every text of the program is Chinese, and its dialogs in another
// language would be a program of two languages. What the program's start
// installs.
QTranslator* InstallProgramTranslations();

}  // namespace scanner
