/*
 * Turns a SettingsReport into readable lines and prints them to standard error.
 * SettingsReportLines builds the lines in a fixed order: at most one line about the file's state,
 * then one line per replaced value, then one line when the save folder could not be made.
 * TellSettingsReport supplies the path from ConfigFilePath, writes each line, and flushes.
 */
#include "app/settings/SettingsReport.h"

#include <cstdio>

#include "app/capture/SaveFailures.h"
#include "app/settings/ConfigFile.h"
#include "platform/Text.h"

namespace scanner {
namespace {

// Every reason maps to the phrase that follows "key=value". kOutOfRange breaks out of the switch
// to the final return, which also covers any value the switch does not name.
const char* Why(SettingNote::Reason reason) {
  switch (reason) {
    case SettingNote::Reason::kNotANumber: return "is not a number";
    case SettingNote::Reason::kCutAtNul: return "is cut at a NUL";
    case SettingNote::Reason::kNotUtf8: return "is not valid UTF-8";
    // Each line that is no UTF-8 is tried as GB18030 too.
    case SettingNote::Reason::kNotGb18030: return "is neither valid UTF-8 nor GB18030";
    case SettingNote::Reason::kEitherCharset:
      return "is valid both as UTF-8 and as GB18030 and its bytes do not tell which";
    case SettingNote::Reason::kOutOfRange: break;
  }
  return "is out of range";
}

}  // namespace

std::vector<std::string> SettingsReportLines(const SettingsReport& report, const std::string& path) {
  using platform::ProfileFileState;
  using platform::WideToUtf8;
  std::vector<std::string> lines;
  // Only a file that is in the way or cannot be read gets a line. kMissing and the other states
  // add nothing, so a fresh start with no file prints nothing here.
  if (report.file == ProfileFileState::kNotAFile)
    lines.push_back("TqScanner: " + path +
                    " is not a regular file (a named pipe, device or folder): settings are neither read from it "
                    "nor saved to it; the defaults are used");
  else if (report.file == ProfileFileState::kUnreadable)
    lines.push_back("TqScanner: " + path + " cannot be read as a settings file (" + report.fileReason +
                    "): settings are neither read from it nor saved to it; the defaults are used");
  // A note {Setting, CaptureQuality, read "500", used "50", kOutOfRange} prints as "TqScanner:
  // <path> [Setting] CaptureQuality=500 is out of range; 50 is used".
  for (const SettingNote& note : report.replaced)
    lines.push_back("TqScanner: " + path + " [" + WideToUtf8(note.section) + "] " + WideToUtf8(note.key) + "=" +
                    WideToUtf8(note.read) + " " + Why(note.reason) + "; " + WideToUtf8(note.used) + " is used");
  // Worded as a capture into that folder would tell it.
  if (report.saveFolderError != 0)
    lines.push_back(QStringLiteral("TqScanner: 保存路径无法创建（%1）：%2")
                        .arg(QString::fromStdWString(report.saveFolder),
                             SystemReason(report.saveFolderError, TQ_E_IO))
                        .toStdString());
  return lines;
}

void TellSettingsReport(const SettingsReport& report) {
  for (const std::string& line : SettingsReportLines(report, ConfigFilePath()))
    std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace scanner
