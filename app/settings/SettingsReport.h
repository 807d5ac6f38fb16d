#pragma once
// Telling at start what reading the settings file could not use, one line
// each on standard error, so that a person who edited the file by hand sees
// why a change had no effect.
#include <string>
#include <vector>

#include "app/settings/Settings.h"

namespace scanner {

// The lines for `report` about the settings file at `path`; none when every
// value was used and the save folder is there.
std::vector<std::string> SettingsReportLines(const SettingsReport& report, const std::string& path);

// Writes those lines for the program's settings file to standard error.
void TellSettingsReport(const SettingsReport& report);

}  // namespace scanner
