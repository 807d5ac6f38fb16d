// A stand-in for the sign-screen program. It takes commands at the endpoint
// "TqSignScreenMainFrame", writes each command's text as one line to the log
// file, and follows a script (one rule a line, <func> is the command's
// "func"):
//   answer <func> <page id>   answer such commands with this page id (else 0)
//   during <func> <json>      send this event to the command's sender before
//                             answering it (the sender takes it while waiting)
//   after <func> <json>       send this event once the command was answered
// Usage: tq_fake_sign_screen <script> <log>. It writes "ready" to standard
// output once the endpoint takes commands.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CopyData.h"

namespace {

struct Rules {
  std::map<std::string, int64_t> answers;
  std::multimap<std::string, std::string> during;
  std::multimap<std::string, std::string> after;
};

Rules ReadScript(const char* path) {
  Rules rules;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string kind, func;
    words >> kind >> func;
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    if (kind == "answer") rules.answers[func] = std::stoll(rest);
    else if (kind == "during") rules.during.emplace(func, rest);
    else if (kind == "after") rules.after.emplace(func, rest);
  }
  return rules;
}

// The command's "func" value, found by its text (the commands are composed
// from fixed templates).
std::string FuncOf(const std::string& command) {
  const std::string key = "\"func\":\"";
  const size_t at = command.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return command.substr(start, command.find('"', start) - start);
}

void SendEvent(const std::string& to, const std::string& json) {
  platform::SendCopyData(to, platform::CopyDataBlock{0, {}, json}, nullptr, std::chrono::seconds(5));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  const Rules rules = ReadScript(argv[1]);
  std::ofstream log(argv[2], std::ios::app);
  platform::CopyDataEndpoint endpoint("TqSignScreenMainFrame", [&](const platform::CopyDataBlock& block) -> int64_t {
    log << block.data << '\n' << std::flush;
    const std::string func = FuncOf(block.data);
    const auto [duringFirst, duringLast] = rules.during.equal_range(func);
    for (auto it = duringFirst; it != duringLast; ++it) SendEvent(block.replyTo, it->second);
    std::vector<std::string> later;
    const auto [afterFirst, afterLast] = rules.after.equal_range(func);
    for (auto it = afterFirst; it != afterLast; ++it) later.push_back(it->second);
    const std::string to = block.replyTo;
    QTimer::singleShot(0, [to, later] {
      for (const std::string& json : later) SendEvent(to, json);
    });
    const auto answer = rules.answers.find(func);
    return answer == rules.answers.end() ? 0 : answer->second;
  });
  if (!endpoint.Ok()) return 1;
  std::cout << "ready" << std::endl;
  return app.exec();
}
