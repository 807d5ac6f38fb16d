#pragma once
// Helpers of the SDK life-cycle and log tests.
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/ChildProcess.h"

namespace sdktest {

using platformtest::ReadFile;
using platformtest::ExitsWithin;
using platformtest::WaitChild;

// Writes TqBase.ini where the SDK looks for it in a test ($XDG_CONFIG_HOME/
// Tq/Cfg, created as needed) and gives its path.
std::string WriteSdkIni(const std::string& content);

std::vector<std::string> LinesOf(const std::string& text);  // split after each "\r\n"

// The helper program tq_sdk_child, which uses libTqBase.so.
pid_t StartSdkChild(const std::vector<std::string>& arguments);

// The regular expression of one log line of `channel` (right-aligned in 11
// characters) by this process or any (pid empty).
std::string LogLinePattern(const std::string& channel, const std::string& text, const std::string& pid = "");

}  // namespace sdktest
