#include "tests/signing/SignScreenProgram.h"

#include <atomic>
#include <fstream>

#include "support/TestEnv.h"

namespace signtest {

SignScreenProgram::SignScreenProgram(const std::vector<std::string>& script) {
  static std::atomic<int> counter{0};
  const std::string base = tqtest::TestDir() + "/signscreen" + std::to_string(++counter);
  logPath_ = base + ".log";
  std::ofstream file(base + ".script");
  for (const std::string& line : script) file << line << '\n';
  file.close();
  process_.start(QString::fromStdString(tqtest::BinDir() + "/tq_fake_sign_screen"),
                 {QString::fromStdString(base + ".script"), QString::fromStdString(logPath_)});
  running_ = process_.waitForStarted(10000) && process_.waitForReadyRead(10000) &&
             process_.readAllStandardOutput().startsWith("ready");
}

SignScreenProgram::~SignScreenProgram() {
  process_.kill();
  process_.waitForFinished(10000);
}

std::vector<std::string> SignScreenProgram::Commands() const {
  std::vector<std::string> commands;
  std::ifstream file(logPath_);
  std::string line;
  while (std::getline(file, line)) commands.push_back(line);
  return commands;
}

}  // namespace signtest
