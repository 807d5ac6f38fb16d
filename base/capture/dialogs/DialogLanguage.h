#pragma once
// The language of the camera dialogs, chosen from the user's locale:
// simplified Chinese for China and Singapore, traditional Chinese for
// Taiwan, Hong Kong and Macao, English for everything else.
#include <string>

namespace tq::capture {

enum class DlgLanguage { kEnglish = 0, kSimplified = 1, kTraditional = 2 };

// From a locale name such as "zh_TW.UTF-8", "zh-HK" or "en_US".
DlgLanguage LanguageOfLocale(const std::string& localeName);
// From the user's interface locale (LC_ALL, LC_MESSAGES, LANG as Qt reads
// them).
DlgLanguage CurrentDlgLanguage();

}  // namespace tq::capture
