/*
 * Shared helpers for the SDK tests: they write the SDK's ini file under the test's config folder,
 * split CRLF-ended log text into lines, start the tq_sdk_child helper, and build a regular
 * expression for one log line.
 */
#include "SdkTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TestEnv.h"

namespace sdktest {

std::string WriteSdkIni(const std::string& content) {
  // XDG_CONFIG_HOME must be set before this is called.
  const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/TqBase.ini";
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // Each piece keeps its "\r\n", and a tail without one becomes the last line as it is: "a\r\nb"
    // gives "a\r\n" and "b".
    end = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

pid_t StartSdkChild(const std::vector<std::string>& arguments) {
  return platformtest::StartHelper("tq_sdk_child", arguments);
}

std::string LogLinePattern(const std::string& channel, const std::string& text, const std::string& pid) {
  // This right-aligns the channel in 11 columns: "Sdk" gets 8 spaces, and a channel of 11 or more
  // characters gets none.
  const std::string padding(channel.size() < 11 ? 11 - channel.size() : 0, ' ');
  return "\\[0x" + (pid.empty() ? std::string("[0-9A-F]{8}") : pid) +
         "\\] \\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\] \\[" + padding + channel +
         "\\] " + text + "\r\n";
}

}  // namespace sdktest
