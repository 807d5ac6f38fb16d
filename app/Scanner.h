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
