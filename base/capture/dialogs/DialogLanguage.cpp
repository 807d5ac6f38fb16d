/*
 * Maps a locale name to one of the three dialog languages, and uses that mapping for the system
 * locale's name.
 */
#include "capture/dialogs/DialogLanguage.h"

#include <QLocale>

namespace tq::capture {

DlgLanguage LanguageOfLocale(const std::string& localeName) {
  // Drops the codeset and modifier and turns hyphens into underscores: "zh_TW.UTF-8" becomes
  // "zh_TW" and "zh-HK" becomes "zh_HK".
  std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  for (char& c : name)
    if (c == '-') c = '_';
  // Only "zh" on its own or followed by "_" gets further; "zho" goes to English, and bare "zh" has
  // no region and also ends as English.
  if (name.size() < 2 || name.compare(0, 2, "zh") != 0 || (name.size() > 2 && name[2] != '_'))
    return DlgLanguage::kEnglish;
  // The region is what follows the last underscore, so "zh_Hant_TW" gives "TW".
  const std::string region = name.size() > 3 ? name.substr(name.rfind('_') + 1) : std::string();
  if (region == "CN" || region == "SG") return DlgLanguage::kSimplified;
  if (region == "TW" || region == "HK" || region == "MO") return DlgLanguage::kTraditional;
  return DlgLanguage::kEnglish;
}

DlgLanguage CurrentDlgLanguage() { return LanguageOfLocale(QLocale::system().name().toStdString()); }

}  // namespace tq::capture
