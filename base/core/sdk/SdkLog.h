#pragma once
// The SDK log: one line per message, to the console (standard output) when
// the channel is listed in "ConsoleName" of section Sdk, and appended to the
// file "LogPathName" when it is listed in "LogName". Lines are serialised
// across every process of the user through one named lock.
#include <string>
#include <vector>

namespace tq {

// Writes one log line "[0x<pid>] [<local time>] [<channel>] <text>\r\n"
// (UTF-8) without the initialised test. Components log through
// TqWriteSdkMsg with the channel "Description".
void WriteSdkLogLine(const wchar_t* channel, const wchar_t* text);

// The channel list of a key value: tokens split at ',', kept exactly as
// written (no trimming, case kept), empty tokens dropped, duplicates kept.
std::vector<std::wstring> SplitChannels(const std::wstring& value);

// Reads the channels and opens the log file named in `iniPath`; closes them
// again. Both take the log lock, so lines being written meanwhile by other
// threads finish first.
void StartSdkLog(const std::string& iniPath);
void StopSdkLog();

}  // namespace tq
